#pragma once
// The preview of an Asset's data file beside the properties editor: a table
// of a CSV/TSV file's first rows with their guessed column types and a plot
// of two numeric columns the user picks, an image scaled to fit, a JSON
// document as a tree, text or Markdown; or why there is nothing to show.
// The file is read on a worker thread with a byte cap, so the window never
// waits for a large file.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "desktop/lib/preview_content.hpp"

class QComboBox;
class QStackedWidget;
class QSplitter;
class QTableView;
class QTextBrowser;
class QTreeWidget;

namespace dorv::desktop {

class PlotWidget;
class PreviewTableModel;

// An image that keeps its proportions and fits the room it is given.
class FittedImage : public QWidget {
  Q_OBJECT

 public:
  explicit FittedImage(QWidget* parent = nullptr);
  void setImage(const QImage& image);
  void setSvg(const QByteArray& data);
  QSize imageSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QByteArray svg_;
};

class DataPreview : public QWidget {
  Q_OBJECT

 public:
  enum Page { notice_page = 0, table_page, image_page, json_page, text_page };

  explicit DataPreview(QWidget* parent = nullptr, PreviewLimits limits = {});
  ~DataPreview() override;

  // The data file of the Asset in `folder` (the project root resolves
  // root-form paths); anything else clears the preview.
  void setResource(const std::optional<QString>& resource, const QString& root);
  // Reads and shows `path`; empty clears.
  void setFile(const QString& path);

  QString file() const { return file_; }
  // Whether a read is under way.
  bool loading() const;
  const PreviewContent& content() const { return content_; }
  QStackedWidget* pages() const { return pages_; }
  QLabel* header() const { return header_; }
  QLabel* notice() const { return notice_; }
  QTableView* table() const { return table_; }
  QComboBox* xColumn() const { return x_; }
  QComboBox* yColumn() const { return y_; }
  QComboBox* plotStyle() const { return style_; }
  PlotWidget* plot() const { return plot_; }
  FittedImage* image() const { return image_; }
  QTreeWidget* json() const { return json_; }
  QTextBrowser* text() const { return text_; }

 signals:
  // The file's preview is on screen.
  void shown(const QString& path);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show_content(const PreviewContent& content);
  void show_table(const PreviewTable& table);
  void update_plot();

  struct Shared;
  std::shared_ptr<Shared> shared_;
  PreviewLimits limits_;
  QString file_;
  PreviewContent content_;
  QLabel* header_;
  QStackedWidget* pages_;
  QLabel* notice_;
  QSplitter* table_page_;
  QTableView* table_;
  PreviewTableModel* table_model_;
  QComboBox* x_;
  QComboBox* y_;
  QComboBox* style_;
  PlotWidget* plot_;
  FittedImage* image_;
  QTreeWidget* json_;
  QTextBrowser* text_;
};

}  // namespace dorv::desktop
