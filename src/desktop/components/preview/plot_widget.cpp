/*
 * Draws series of points as lines or dots with ticks, a grid and a legend, and lets the user zoom,
 * pan and save the picture. setSeries stores the data and works out its full range; zooming or
 * dragging puts another range in view_, which visibleRange prefers while it is set. paint draws at
 * whatever size it is given, so the screen and saveImage share it. plot_area gives the frame to
 * drawing and mouse handling alike, which keeps the pointer in step with what is drawn.
 */
#include "desktop/components/preview/plot_widget.hpp"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/atomic_write.hpp"
#include "core/paths.hpp"
#include "desktop/lib/message.hpp"

namespace dorv::desktop {

namespace {

// Returned by reference so that set_save_image_chooser can assign to the one instance; while it is
// empty, ask_save_file opens the usual dialog.
SaveImageChooser& save_chooser() {
  static SaveImageChooser chooser;
  return chooser;
}

QString ask_save_file(QWidget* parent, const QString& suggested) {
  if (save_chooser()) return save_chooser()(parent, suggested);
  return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Image"), suggested,
                                      QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"));
}

// Colours that stay apart on a light background, in the order series get them.
const std::array<QColor, 6>& inks() {
  static const std::array<QColor, 6> colours{QColor(0x15, 0x65, 0xc0), QColor(0xd8, 0x43, 0x15),
                                             QColor(0x2e, 0x7d, 0x32), QColor(0x6a, 0x1b, 0x9a),
                                             QColor(0xf9, 0xa8, 0x25), QColor(0x00, 0x83, 0x8f)};
  return colours;
}

}  // namespace

void set_save_image_chooser(SaveImageChooser chooser) { save_chooser() = std::move(chooser); }

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 150);
  setCursor(Qt::OpenHandCursor);
  setToolTip(QStringLiteral("Wheel: zoom, drag: move, double-click: show all"));
}

// Plots a single series as setSeries does, with a plain number axis and every point counted as a
// source row.
void PlotWidget::setData(std::vector<QPointF> points, const QString& x_name, const QString& y_name) {
  // Counted before the points are moved away below.
  const auto rows = qsizetype(points.size());
  std::vector<PlotSeries> series;
  series.push_back({y_name, std::move(points)});
  setSeries(std::move(series), x_name, AxisKind::number, rows);
}

// New data drops any zoom, since the old range may lie far from the new points.
void PlotWidget::setSeries(std::vector<PlotSeries> series, const QString& x_name, AxisKind x_kind,
                           qsizetype source_rows) {
  series_ = std::move(series);
  x_name_ = x_name;
  x_kind_ = x_kind;
  source_rows_ = source_rows;
  view_.reset();
  compute_data_range();
  update();
}

// A reference to the first series' points, good until the series are next replaced. Without series
// it refers to a static empty list, so the caller still gets something that lives on.
const std::vector<QPointF>& PlotWidget::points() const {
  static const std::vector<QPointF> none;
  return series_.empty() ? none : series_.front().points;
}

void PlotWidget::setStyle(Style style) {
  style_ = style;
  update();
}

// Finds the range that holds the points of all series together. px and py in paint divide by its
// width and height, so neither may be zero.
void PlotWidget::compute_data_range() {
  bool any = false;
  PlotRange range;
  for (const PlotSeries& s : series_) {
    for (const QPointF& p : s.points) {
      if (!any) {
        range = {p.x(), p.x(), p.y(), p.y()};
        any = true;
      }
      range.x0 = std::min(range.x0, p.x());
      range.x1 = std::max(range.x1, p.x());
      range.y0 = std::min(range.y0, p.y());
      range.y1 = std::max(range.y1, p.y());
    }
  }
  // A single value still gets a range to sit in; the points keep off the frame.
  if (range.x1 == range.x0) range.x1 = range.x0 + 1, range.x0 -= 1;
  // A lone y of 5 becomes 4 to 6 here, and the padding of 4% at each end makes it 3.92 to 6.08.
  // The x range gets no padding.
  if (range.y1 == range.y0) range.y1 = range.y0 + 1, range.y0 -= 1;
  const double pad = (range.y1 - range.y0) * 0.04;
  range.y0 -= pad;
  range.y1 += pad;
  data_ = range;
}

PlotRange PlotWidget::visibleRange() const { return view_.value_or(data_); }

// Written as negated comparisons so that a NaN bound is refused too, along with an empty or
// reversed range.
void PlotWidget::setVisibleRange(const PlotRange& range) {
  if (!(range.x1 > range.x0) || !(range.y1 > range.y0)) return;
  view_ = range;
  update();
}

void PlotWidget::resetView() {
  view_.reset();
  update();
}

namespace {

// One tick for about 45 pixels of height, at least two: 300 pixels ask for 6. plot_area and paint
// both use it, so the labels that are measured are those that are drawn.
int y_tick_count(double height) { return std::max(2, int(height / 45)); }

}  // namespace

// The frame within a widget or picture of `size`. Its left edge depends on the visible range, as
// zooming changes how wide the y labels are.
QRectF PlotWidget::plot_area(QSize size) const {
  const QFontMetrics metrics(font());
  // Room on the left for the widest y label, at the top for the legend.
  const int top = metrics.height() + 12;
  // Two lines of text go below the frame: the tick labels and the name of the x axis.
  const int bottom = 2 * metrics.height() + 10;
  const PlotRange v = visibleRange();
  int widest = metrics.horizontalAdvance(QStringLiteral("0"));
  for (const Tick& tick : number_ticks(v.y0, v.y1, y_tick_count(size.height() - top - bottom))) {
    widest = std::max(widest, metrics.horizontalAdvance(tick.label));
  }
  const int left = widest + 12;
  return {double(left), double(top), double(size.width() - left - 16), double(size.height() - bottom - top)};
}

void PlotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, size());
}

// The size is passed in because a saved picture may be larger than the widget.
void PlotWidget::paint(QPainter& painter, QSize size) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font());
  // A new QImage has undefined pixels, so the background has to be filled before anything else is
  // drawn.
  painter.fillRect(QRect(QPoint(0, 0), size), palette().base());
  const QFontMetrics metrics(font());
  const QRectF area = plot_area(size);
  const QColor text = palette().text().color();
  QColor grid = palette().mid().color();
  grid.setAlpha(70);
  painter.setPen(text);
  drawn_ = 0;
  // True without any series as well, so that case gets the message too.
  const bool empty = std::all_of(series_.begin(), series_.end(), [](const PlotSeries& s) { return s.points.empty(); });
  if (empty || area.width() < 10 || area.height() < 10) {
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("No numeric values to plot"));
    return;
  }
  const PlotRange v = visibleRange();
  // From values to pixels: with the frame's left at 50, a width of 400 and a range of 0 to 10, x =
  // 2.5 lands at 150. y is measured up from the bottom because pixel rows grow downwards.
  const auto px = [&](double x) { return area.left() + (x - v.x0) / (v.x1 - v.x0) * area.width(); };
  const auto py = [&](double y) { return area.bottom() - (y - v.y0) / (v.y1 - v.y0) * area.height(); };

  // Ticks, their labels and a light grid.
  const int x_count = std::max(2, int(area.width() / 100));
  const int y_count = y_tick_count(area.height());
  for (const Tick& tick : axis_ticks(v.x0, v.x1, x_count, x_kind_)) {
    const double x = px(tick.value);
    painter.setPen(grid);
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter.setPen(text);
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
    const double w = metrics.horizontalAdvance(tick.label) + 4;
    // A label at an end stays whole inside the widget.
    const double left = std::clamp(x - w / 2, 0.0, std::max(0.0, size.width() - w));
    painter.drawText(QRectF(left, area.bottom() + 5, w, metrics.height()), Qt::AlignHCenter, tick.label);
  }
  for (const Tick& tick : number_ticks(v.y0, v.y1, y_count)) {
    const double y = py(tick.value);
    painter.setPen(grid);
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(text);
    painter.drawLine(QPointF(area.left() - 4, y), QPointF(area.left(), y));
    painter.drawText(QRectF(0, y - metrics.height() / 2.0, area.left() - 6, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, tick.label);
  }
  painter.setPen(text);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
  painter.drawText(QRectF(area.left(), area.bottom() + 5 + metrics.height(), area.width(), metrics.height()),
                   Qt::AlignHCenter, x_name_);

  painter.save();
  // The clip leaves 3 pixels around the frame so that a dot on its edge, at most 2.5 in radius, is
  // drawn whole.
  painter.setClipRect(area.adjusted(-3, -3, 3, 3));
  // One column per pixel of the frame's width is what the decimation is given, along with the
  // visible x range.
  const int columns = std::max(1, int(area.width()));
  for (std::size_t i = 0; i < series_.size(); ++i) {
    // Colours repeat after six series: the seventh has that of the first. The legend uses the same
    // index, so the two must change together.
    const QColor ink = inks()[i % inks().size()];
    const std::vector<QPointF> shown = decimate_min_max(series_[i].points, v.x0, v.x1, columns);
    // Counts the points drawn over all series in the latest painting, on screen or into a file.
    drawn_ += shown.size();
    if (shown.empty()) continue;
    if (style_ == Style::line) {
      QPainterPath path(QPointF(px(shown.front().x()), py(shown.front().y())));
      for (std::size_t k = 1; k < shown.size(); ++k) path.lineTo(px(shown[k].x()), py(shown[k].y()));
      painter.setPen(QPen(ink, 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(path);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      // Smaller dots when there are more than 2000, so that they cover each other less.
      const double r = shown.size() > 2000 ? 1.5 : 2.5;
      for (const QPointF& p : shown) painter.drawEllipse(QPointF(px(p.x()), py(p.y())), r, r);
    }
  }
  // Lifts the clip, which would otherwise cut off the legend above the frame.
  painter.restore();

  // The legend, in a row above the frame, right-aligned.
  double right = area.right();
  const double y = area.top() - 6 - metrics.height() / 2.0;
  // Goes from the last series to the first, moving left, so the names read in series order. The
  // test comes before the decrement because the index is unsigned. When the room runs out, the
  // earlier series go without an entry.
  for (std::size_t i = series_.size(); i-- > 0;) {
    const int name_width = metrics.horizontalAdvance(series_[i].name);
    // 26 is an 18 pixel line, a gap of 4 and 4 spare for the name. With right at 600 and a name 40
    // wide, the entry starts at 534 and the next one must end at 520.
    const double left = right - name_width - 26;
    if (left < area.left()) break;
    painter.setPen(QPen(inks()[i % inks().size()], 2.5));
    painter.drawLine(QPointF(left, y), QPointF(left + 18, y));
    painter.setPen(text);
    painter.drawText(QRectF(left + 22, y - metrics.height() / 2.0, name_width + 4, metrics.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, series_[i].name);
    right = left - 14;
  }
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
  const QRectF area = plot_area(size());
  if (area.width() < 10 || area.height() < 10 || series_.empty()) return;
  // A notch of a common wheel is 120 units. One notch forward shows 0.8 of the range, one back
  // 1.25 of it; a purely sideways scroll gives 0 and changes nothing.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const double factor = std::pow(0.8, steps);
  const PlotRange v = visibleRange();
  const QPointF at = event->position();
  // The value under the pointer stays where it is.
  const double fx = std::clamp((at.x() - area.left()) / area.width(), 0.0, 1.0);
  const double fy = std::clamp((area.bottom() - at.y()) / area.height(), 0.0, 1.0);
  const double cx = v.x0 + fx * (v.x1 - v.x0), cy = v.y0 + fy * (v.y1 - v.y0);
  const double w = (v.x1 - v.x0) * factor, h = (v.y1 - v.y0) * factor;
  // Not past the resolution of a double.
  if (w < 1e-9 * std::max(1.0, std::abs(cx)) || h < 1e-12 * std::max(1.0, std::abs(cy))) return;
  // The pointer's share of the frame is kept on both sides: with 0 to 10 visible and the pointer a
  // quarter across, cx is 2.5 and w is 8, which gives 0.5 to 8.5, and a quarter across that is 2.5
  // again.
  setVisibleRange({cx - fx * w, cx + (1 - fx) * w, cy - fy * h, cy + (1 - fy) * h});
  event->accept();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A set drag_from_ is what marks a drag. The range is kept from its start because each move is
  // worked out from there, so rounding does not add up.
  drag_from_ = event->position();
  drag_range_ = visibleRange();
  setCursor(Qt::ClosedHandCursor);
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_from_) return QWidget::mouseMoveEvent(event);
  const QRectF area = plot_area(size());
  if (area.width() < 10 || area.height() < 10) return;
  const QPointF moved = event->position() - *drag_from_;
  // The range moves against the pointer so that the drawing follows it: 40 pixels right in a frame
  // 400 wide, with 0 to 10 visible, gives -1 to 9. The y term has the opposite sign because pixel
  // rows grow downwards.
  const double dx = -moved.x() / area.width() * (drag_range_.x1 - drag_range_.x0);
  const double dy = moved.y() / area.height() * (drag_range_.y1 - drag_range_.y0);
  setVisibleRange({drag_range_.x0 + dx, drag_range_.x1 + dx, drag_range_.y0 + dy, drag_range_.y1 + dy});
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  drag_from_.reset();
  setCursor(Qt::OpenHandCursor);
  QWidget::mouseReleaseEvent(event);
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent*) {
  // Without a start point, moves before the button is released do not pan the view just reset.
  drag_from_.reset();
  resetView();
}

// Draws the whole picture in memory and writes it to disk in one atomic step, so a failed write
// does not leave half an image at `path`. The suffix svg, in either case, gives a drawing;
// anything else gives PNG.
bool PlotWidget::saveImage(const QString& path) {
  // At least 640 x 400, side by side: a widget of 900 x 300 is saved as 900 x 400.
  const QSize picture = size().expandedTo(QSize(640, 400));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(picture);
    svg.setViewBox(QRect(QPoint(0, 0), picture));
    svg.setTitle(x_name_);
    // Declared after svg so that it is destroyed first; the generator completes its output when
    // the painter ends, which must be before the buffer is read.
    QPainter painter(&svg);
    paint(painter, picture);
  } else {
    QImage image(picture, QImage::Format_ARGB32_Premultiplied);
    {
      // The inner block ends the painter before the image is encoded.
      QPainter painter(&image);
      paint(painter, picture);
    }
    if (!image.save(&buffer, "PNG")) return false;
  }
  buffer.close();
  try {
    core::write_file_atomic(core::path_from_utf8(path.toStdString()),
                            std::string_view(buffer.data().constData(), std::size_t(buffer.data().size())));
  } catch (const std::exception& error) {
    emit saveFailed(QStringLiteral("Cannot save the image %1: %2").arg(path, error_text(error)));
    return false;
  }
  emit imageSaved(path);
  return true;
}

// False when the user cancels, and then neither signal is emitted.
bool PlotWidget::saveImageAs() {
  const QString path = ask_save_file(this, QStringLiteral("plot.png"));
  if (path.isEmpty()) return false;
  return saveImage(path);
}

}  // namespace dorv::desktop
