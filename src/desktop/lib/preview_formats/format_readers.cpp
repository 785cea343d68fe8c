/*
 * Picks a reader by the file's suffix, lets it fill the DataContent, and turns its short reason
 * for failing into a full sentence. The NumPy and TIFF readers work on the open QFile; the HDF5
 * and NetCDF readers get its descriptor together with the path. An empty text stands for success
 * at both levels.
 */
#include "desktop/lib/preview_formats/format_readers.hpp"

#include <exception>

#include "desktop/lib/preview_formats/hdf5_reader.hpp"
#include "desktop/lib/preview_formats/image_pages.hpp"
#include "desktop/lib/preview_formats/netcdf_reader.hpp"
#include "desktop/lib/preview_formats/npy_reader.hpp"

namespace dorv::desktop {

namespace {

bool is_hdf5(const QString& suffix) {
  return suffix == QStringLiteral("h5") || suffix == QStringLiteral("hdf5") || suffix == QStringLiteral("hdf") ||
         suffix == QStringLiteral("he5");
}

bool is_tiff(const QString& suffix) { return suffix == QStringLiteral("tif") || suffix == QStringLiteral("tiff"); }

bool is_netcdf(const QString& suffix) {
  return suffix == QStringLiteral("nc") || suffix == QStringLiteral("nc4") || suffix == QStringLiteral("cdf");
}

}  // namespace

// Keep this in step with the branches of read_data_format: a suffix that matches none of them
// returns an empty text there, which reads as success.
bool is_data_format(const QString& suffix) {
  return is_tiff(suffix) || is_hdf5(suffix) || is_netcdf(suffix) || suffix == QStringLiteral("npy") ||
         suffix == QStringLiteral("npz");
}

QString read_data_format(const QString& suffix, QFile& file, const QString& path, const DataLimits& limits,
                         DataContent& content) {
  QString kind;
  QString problem;
  // Each branch sets `kind` before its reader runs, so the sentence can name the file type even
  // after an exception.
  try {
    if (suffix == QStringLiteral("npy")) {
      kind = QStringLiteral("NumPy file");
      content.format = QStringLiteral("NumPy array");
      problem = read_npy(file, 0, file.size(), QStringLiteral("array"), limits, content);
    } else if (suffix == QStringLiteral("npz")) {
      kind = QStringLiteral("NumPy archive");
      content.format = QStringLiteral("NumPy archive");
      problem = read_npz(file, file.size(), limits, content);
    } else if (is_hdf5(suffix)) {
      kind = QStringLiteral("HDF5 file");
      content.format = QStringLiteral("HDF5");
      problem = read_hdf5(file.handle(), path, limits, content);
    } else if (is_tiff(suffix)) {
      kind = QStringLiteral("TIFF image");
      problem = read_image_pages(file, limits, content);
    } else if (is_netcdf(suffix)) {
      kind = QStringLiteral("NetCDF file");
      problem = read_netcdf(file.handle(), path, limits, content);
    }
  } catch (const std::exception& error) {
    // Whatever the reader had added to `content` before it threw stays there.
    problem = QString::fromUtf8(error.what());
  }
  if (problem.isEmpty()) return {};
  // The three texts go in with one arg call, so a path that itself contains "%3" is left as it is.
  return QStringLiteral("Cannot show the %1 %2: %3.").arg(kind, path, problem);
}

}  // namespace dorv::desktop
