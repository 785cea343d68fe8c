#include "desktop/lib/preview_formats/format_readers.hpp"

#include <exception>

#include "desktop/lib/preview_formats/npy_reader.hpp"

namespace dorv::desktop {

bool is_data_format(const QString& suffix) {
  return suffix == QStringLiteral("npy") || suffix == QStringLiteral("npz");
}

QString read_data_format(const QString& suffix, QFile& file, const QString& path, const DataLimits& limits,
                         DataContent& content) {
  QString kind;
  QString problem;
  try {
    if (suffix == QStringLiteral("npy")) {
      kind = QStringLiteral("NumPy file");
      content.format = QStringLiteral("NumPy array");
      problem = read_npy(file, 0, file.size(), QStringLiteral("array"), limits, content);
    } else if (suffix == QStringLiteral("npz")) {
      kind = QStringLiteral("NumPy archive");
      content.format = QStringLiteral("NumPy archive");
      problem = read_npz(file, file.size(), limits, content);
    }
  } catch (const std::exception& error) {
    problem = QString::fromUtf8(error.what());
  }
  if (problem.isEmpty()) return {};
  return QStringLiteral("Cannot show the %1 %2: %3.").arg(kind, path, problem);
}

}  // namespace dorv::desktop
