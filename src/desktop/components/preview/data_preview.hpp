#pragma once
// The preview of an Asset's data file beside the properties editor: a table
// of a CSV/TSV file's first rows with their guessed column types and a plot
// of two numeric columns the user picks, an image scaled to fit, a JSON
// document as a tree, text or Markdown; or why there is nothing to show.
// The file is read and made ready to show on a worker thread of the
// previews' own pool, each part bounded (preview_content.hpp), so the
// window never waits for a large or hostile file.
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "desktop/lib/preview_content.hpp"

class QComboBox;
class QMenu;
class QToolButton;
class QPlainTextEdit;
class QTextDocument;
class QStackedWidget;
class QSplitter;
class QTableView;
class QTextBrowser;
class QTreeWidget;

namespace dorv::desktop {

class DataTreeView;
class ImagePagesView;
class PlotWidget;
struct PlotSource;
class PreviewTableModel;
class ProvenanceLine;

// An image that keeps its proportions and fits the room it is given. It is
// given a picture already decoded (an SVG rendered) and at most so large;
// `size` is the image's own size, which the picture may be scaled from.
class FittedImage : public QWidget {
  Q_OBJECT

 public:
  explicit FittedImage(QWidget* parent = nullptr);
  void setImage(const QImage& image, QSize size = {});
  QSize imageSize() const { return natural_; }
  // What is drawn: the picture, at most PreviewLimits::max_image_side on a side.
  QSize pictureSize() const { return picture_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  QPixmap scaled_;  // the picture at the size it was last drawn
  QSize natural_;
};

class DataPreview : public QWidget {
  Q_OBJECT

 public:
  enum Page { notice_page = 0, table_page, image_page, json_page, text_page, markdown_page, data_tree_page, image_pages_page };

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
  // How a script made the Asset, for an Asset with a provenance record.
  ProvenanceLine* provenance() const { return provenance_; }
  QLabel* notice() const { return notice_; }
  QTableView* table() const { return table_; }
  QComboBox* xColumn() const { return x_; }
  QComboBox* yColumn() const { return y_; }
  QComboBox* plotStyle() const { return style_; }
  // More y columns beside the first, each a checkable action of its menu.
  QToolButton* moreYColumns() const { return more_y_; }
  QToolButton* saveImageButton() const { return save_image_; }
  // Which rows the plot is drawn from.
  QLabel* plotNote() const { return plot_note_; }
  PlotWidget* plot() const { return plot_; }
  FittedImage* image() const { return image_; }
  QTreeWidget* json() const { return json_; }
  QPlainTextEdit* text() const { return text_; }
  QTextBrowser* markdown() const { return markdown_; }
  DataTreeView* dataTree() const { return data_tree_; }
  ImagePagesView* imagePages() const { return image_pages_; }

 signals:
  // The file's preview is on screen.
  void shown(const QString& path);
  // An input of the Asset was chosen in "Show how it was made".
  void selectRequested(const QString& path);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void show_resource(const std::optional<QString>& resource, const QString& root);
  void show_content(const PreviewContent& content);
  void show_table(const PreviewTable& table);
  void update_plot();
  void set_plot_source(std::shared_ptr<const PlotSource> source);
  void read_all_rows(QChar delimiter);

  struct Shared;
  std::shared_ptr<Shared> shared_;
  PreviewLimits limits_;
  QString file_;
  PreviewContent content_;
  QLabel* header_;
  ProvenanceLine* provenance_ = nullptr;
  bool in_resource_ = false;  // setFile called by setResource
  QStackedWidget* pages_;
  QLabel* notice_;
  QSplitter* table_page_;
  QTableView* table_;
  PreviewTableModel* table_model_;
  QComboBox* x_;
  QComboBox* y_;
  QComboBox* style_;
  QToolButton* more_y_;
  QMenu* more_y_menu_;
  QToolButton* save_image_;
  QLabel* plot_note_;
  std::shared_ptr<const PlotSource> plot_source_;
  PlotWidget* plot_;
  FittedImage* image_;
  QTreeWidget* json_;
  QPlainTextEdit* text_;
  QTextBrowser* markdown_;
  DataTreeView* data_tree_;
  ImagePagesView* image_pages_;
  // What the text views show between files: the shown documents belong to `content_`.
  QTextDocument* empty_text_;
  QTextDocument* empty_markdown_;
};

}  // namespace dorv::desktop
