#pragma once
// The data preview's painted plot: one or more y series against a shared x
// (numbers, dates and times, or the row number), as points or lines, with
// ticked axes and a legend. The wheel zooms about the pointer, a drag pans
// and a double-click shows everything again. Each series is drawn from all
// its points, decimated to the lowest and highest per pixel column, so a
// paint stays bounded by the width, not by the rows.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "desktop/lib/plot_data.hpp"

namespace dorv::desktop {

struct PlotSeries {
  QString name;
  std::vector<QPointF> points;  // in row order, cells without a value left out
};

// What the part of the data the plot shows is: [x0, x1] by [y0, y1].
struct PlotRange {
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  bool operator==(const PlotRange&) const = default;
};

// Asks where to save the plot's picture ("" for cancel); `suggested` is a file name.
using SaveImageChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
// Replaces the save dialog for the whole program (tests); an empty function restores it.
void set_save_image_chooser(SaveImageChooser chooser);

class PlotWidget : public QWidget {
  Q_OBJECT

 public:
  enum class Style { scatter, line };
  explicit PlotWidget(QWidget* parent = nullptr);

  // One series; pairs whose values are not both numbers are left out by the caller.
  void setData(std::vector<QPointF> points, const QString& x_name, const QString& y_name);
  // `source_rows`: the rows of the file the series were read from.
  void setSeries(std::vector<PlotSeries> series, const QString& x_name, AxisKind x_kind, qsizetype source_rows = 0);
  void setStyle(Style style);
  // The first series' points.
  const std::vector<QPointF>& points() const;
  const std::vector<PlotSeries>& series() const { return series_; }
  qsizetype sourceRows() const { return source_rows_; }
  AxisKind xKind() const { return x_kind_; }
  Style style() const { return style_; }
  // What is shown: the whole data, or the part zoomed to.
  PlotRange visibleRange() const;
  PlotRange dataRange() const { return data_; }
  void setVisibleRange(const PlotRange& range);
  void resetView();
  // The points the last paint drew, over all series.
  std::size_t drawnPoints() const { return drawn_; }
  // Writes the plot as an SVG file (by the suffix) or a PNG image; false when it cannot.
  bool saveImage(const QString& path);
  // Asks for a file and saves there; false when cancelled or not written.
  bool saveImageAs();
  QSize sizeHint() const override { return {360, 240}; }

 signals:
  void imageSaved(const QString& path);
  void saveFailed(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void paint(QPainter& painter, QSize size);
  QRectF plot_area(QSize size) const;
  void compute_data_range();

  std::vector<PlotSeries> series_;
  QString x_name_;
  AxisKind x_kind_ = AxisKind::number;
  qsizetype source_rows_ = 0;
  PlotRange data_;
  std::optional<PlotRange> view_;
  Style style_ = Style::scatter;
  std::size_t drawn_ = 0;
  std::optional<QPointF> drag_from_;
  PlotRange drag_range_;
};

}  // namespace dorv::desktop
