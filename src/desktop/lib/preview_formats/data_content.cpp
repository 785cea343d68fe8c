#include "desktop/lib/preview_formats/data_content.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dorv::desktop {

QString shape_text(const std::vector<qint64>& shape) {
  if (shape.empty()) return QStringLiteral("scalar");
  QStringList parts;
  for (qint64 n : shape) parts << QString::number(n);
  return parts.join(QStringLiteral(" x "));
}

QImage grey_image(const std::vector<double>& numbers, int rows, int columns) {
  if (rows <= 0 || columns <= 0 || numbers.size() < std::size_t(rows) * std::size_t(columns)) return {};
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (double v : numbers) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  QImage image(columns, rows, QImage::Format_RGB32);
  const double span = high > low ? high - low : 1.0;
  for (int r = 0; r < rows; ++r) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
    for (int c = 0; c < columns; ++c) {
      const double v = numbers[std::size_t(r) * std::size_t(columns) + std::size_t(c)];
      if (!std::isfinite(v)) {
        line[c] = qRgb(200, 0, 0);
        continue;
      }
      const int grey = std::isfinite(low) ? int(std::lround(255.0 * (v - low) / span)) : 0;
      line[c] = qRgb(grey, grey, grey);
    }
  }
  return image;
}

}  // namespace dorv::desktop
