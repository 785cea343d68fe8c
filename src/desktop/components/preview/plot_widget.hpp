#pragma once
// A small painted plot of two numeric columns: points or a line joining
// them in row order, with the ranges marked on the axes.
#include <QString>
#include <QWidget>
#include <vector>

namespace dorv::desktop {

class PlotWidget : public QWidget {
  Q_OBJECT

 public:
  enum class Style { scatter, line };
  explicit PlotWidget(QWidget* parent = nullptr);

  // Pairs whose values are not both numbers are left out.
  void setData(std::vector<QPointF> points, const QString& x_name, const QString& y_name);
  void setStyle(Style style);
  const std::vector<QPointF>& points() const { return points_; }
  Style style() const { return style_; }
  QSize sizeHint() const override { return {360, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QPointF> points_;
  QString x_name_;
  QString y_name_;
  Style style_ = Style::scatter;
};

}  // namespace dorv::desktop
