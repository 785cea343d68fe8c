/*
 * Turns numbers read from an array into the table and picture a preview shows, and keeps account
 * of how much may be read. The HDF5 reader sizes a 2-D block with block_side, asks claim_values
 * before reading, then hands the numbers to set_numeric_block, which draws them through
 * grey_image. The running total sits in DataContent, so the arrays of one file share one byte
 * budget.
 */
#include "desktop/lib/preview_formats/data_content.hpp"

#include <QFile>
#include <QFileInfo>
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
  // Equal values get a span of 1, so they come out black instead of dividing by zero. With low 2
  // and high 6, a value of 3 gives 255 * 1 / 4 = 63.75, so grey 64.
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

void set_numeric_block(DataValues& values, const std::vector<double>& block, qint64 block_rows, qint64 block_columns,
                       qint64 rows, qint64 columns, const DataLimits& limits) {
  values.image = grey_image(block, int(block_rows), int(block_columns));
  if (block_rows < rows || block_columns < columns) values.image_of = QSize(int(columns), int(rows));
  const qint64 table_rows = std::min<qint64>(block_rows, limits.table_rows);
  const qint64 table_columns = std::min<qint64>(block_columns, limits.table_columns);
  values.columns = int(table_columns);
  for (qint64 r = 0; r < table_rows; ++r) {
    // The stride is the block's width, not the table's: with 512 columns read and 50 shown, the
    // second row starts at 512.
    for (qint64 c = 0; c < table_columns; ++c) values.numbers.push_back(block[std::size_t(r * block_columns + c)]);
  }
  values.all = table_rows == rows && table_columns == columns;
}

qint64 block_side(qint64 n, int table, const DataLimits& limits) {
  // With the default limits, 1000 rows give max(200, 512) = 512, and 30 rows are taken whole.
  return std::min<qint64>(n, std::max(table, limits.image_side));
}

bool claim_values(qint64 total, qint64 points, DataValues& values, DataContent& content, const DataLimits& limits) {
  if (total == 0 || points == 0) {
    values.all = true;
    return false;
  }
  // A refusal leaves bytes_read as it was, so a smaller array later in the file may still fit.
  if (points * 8 > limits.byte_cap - content.bytes_read) {
    values.note = QStringLiteral("Values not read: the preview has read enough of this file.");
    return false;
  }
  content.bytes_read += points * 8;
  return true;
}

QByteArray same_file(int handle, const QString& path) {
#ifdef __linux__
  if (handle >= 0) {
    const QString place = QStringLiteral("/proc/self/fd/%1").arg(handle);
    if (QFileInfo::exists(place)) return QFile::encodeName(place);
  }
#else
  (void)handle;
#endif
  return QFile::encodeName(path);
}

std::mutex& data_library_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace dorv::desktop
