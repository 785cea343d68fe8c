#pragma once
// NumPy's own files: an .npy file (a magic string, a version, a header that
// is a Python dict literal with descr, fortran_order and shape, then the
// values) and an .npz file (a zip archive of .npy files, read here through
// its central directory; members stored without compression are shown,
// compressed ones listed only).
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

#include "desktop/lib/preview_formats/data_content.hpp"

namespace dorv::desktop {

struct NpyHeader {
  QString descr;  // "<f8"; empty for a structured type
  bool fortran = false;
  std::vector<qint64> shape;
  qint64 data_offset = 0;  // from the start of the .npy data
  char kind = 0;           // 'f', 'i', 'u', 'b', 'c', 'S', 'U', 'O', 'V', 'M', 'm'
  int item_size = 0;
  bool big_endian = false;
};

// Reads the header from the first bytes of an .npy file; an empty text
// when it is whole and valid, else what is wrong.
QString parse_npy_header(const QByteArray& start, NpyHeader& header);

// "float64", "int16 (big-endian)", "unicode string (8 characters)".
QString npy_type_name(const NpyHeader& header);

// Reads the .npy file held in `device` from `offset`, `length` bytes long,
// as one node named `name`; an empty text, else why it cannot be shown.
QString read_npy(QIODevice& device, qint64 offset, qint64 length, const QString& name, const DataLimits& limits,
                 DataContent& content);

// Reads an .npz archive: one node per member.
QString read_npz(QIODevice& device, qint64 size, const DataLimits& limits, DataContent& content);

}  // namespace dorv::desktop
