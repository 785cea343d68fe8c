/*
 * Draws numeric point pairs as a scatter or a line inside a framed area with the smallest and
 * largest values printed on the axes. setData and setStyle only store their input and ask for a
 * repaint. Scaling, labels and marks are worked out anew from the stored points in paintEvent.
 */
#include "desktop/components/preview/plot_widget.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace dorv::desktop {

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 150); }

void PlotWidget::setData(std::vector<QPointF> points, const QString& x_name, const QString& y_name) {
  points_ = std::move(points);
  x_name_ = x_name;
  y_name_ = y_name;
  update();
}

void PlotWidget::setStyle(Style style) {
  style_ = style;
  update();
}

void PlotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), palette().base());
  const QFontMetrics metrics(font());
  // Room for a sign, four significant digits and a two-digit exponent, the form number() gives
  // below.
  const int margin_left = metrics.horizontalAdvance(QStringLiteral("-0.000e+00")) + 8;
  const int margin_bottom = 2 * metrics.height() + 6;
  const QRectF area(margin_left, 8, width() - margin_left - 12, height() - margin_bottom - 8);
  painter.setPen(palette().text().color());
  // Past this test points_.front() is valid and the area has a size to scale into.
  if (points_.empty() || area.width() < 10 || area.height() < 10) {
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No numeric values to plot"));
    return;
  }
  double x0 = points_.front().x(), x1 = x0, y0 = points_.front().y(), y1 = y0;
  for (const QPointF& p : points_) {
    x0 = std::min(x0, p.x());
    x1 = std::max(x1, p.x());
    y0 = std::min(y0, p.y());
    y1 = std::max(y1, p.y());
  }
  // A single value still gets a range to sit in.
  if (x1 == x0) x1 = x0 + 1, x0 -= 1;
  // With every y at 5 the range becomes 4 to 6, so place divides by 2 instead of 0 and the points
  // sit at mid height.
  if (y1 == y0) y1 = y0 + 1, y0 -= 1;
  // Widget y grows downwards, so heights are taken off the bottom: in a range of 0 to 10 over 200
  // pixels, 2.5 lands 50 above it.
  const auto place = [&](const QPointF& p) {
    return QPointF(area.left() + (p.x() - x0) / (x1 - x0) * area.width(),
                   area.bottom() - (p.y() - y0) / (y1 - y0) * area.height());
  };
  painter.drawRect(area);
  const auto number = [](double v) { return QString::number(v, 'g', 4); };
  painter.drawText(QRectF(0, area.top() - 4, margin_left - 4, metrics.height()), Qt::AlignRight, number(y1));
  painter.drawText(QRectF(0, area.bottom() - metrics.height() + 4, margin_left - 4, metrics.height()), Qt::AlignRight,
                   number(y0));
  painter.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), metrics.height()), Qt::AlignLeft, number(x0));
  painter.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), metrics.height()), Qt::AlignRight, number(x1));
  painter.drawText(QRectF(area.left(), area.bottom() + 2 + metrics.height(), area.width(), metrics.height()),
                   Qt::AlignHCenter, x_name_ + QStringLiteral("  \u2192  ") + y_name_);
  const QColor ink(QStringLiteral("#1565c0"));
  // The 3 extra pixels keep dots of radius 2.5 whole on the frame.
  painter.setClipRect(area.adjusted(-3, -3, 3, 3));
  if (style_ == Style::line) {
    QPainterPath path(place(points_.front()));
    for (std::size_t i = 1; i < points_.size(); ++i) path.lineTo(place(points_[i]));
    painter.setPen(QPen(ink, 1.5));
    painter.drawPath(path);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (const QPointF& p : points_) painter.drawEllipse(place(p), 2.5, 2.5);
  }
}

}  // namespace dorv::desktop
