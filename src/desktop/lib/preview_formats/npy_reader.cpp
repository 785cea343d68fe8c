/*
 * Reads NumPy arrays, alone or as members of an npz archive, without NumPy. The header parser
 * checks the type, sizes and shape, and the value readers rely on those checks for their buffers
 * and shifts. The array reader then takes just the leading block or run of values, within a byte
 * budget that is shared through the content across all arrays. The archive reader walks the zip
 * directory and hands each uncompressed member to the array reader as an offset and a length in
 * the same device.
 */
#include "desktop/lib/preview_formats/npy_reader.hpp"

#include <QFloat16>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

namespace dorv::desktop {

namespace {

// A header longer than this is no NumPy file we can show.
constexpr qint64 max_header = 1 << 20;

// The text after `'key':` in a dict literal, or -1.
qsizetype value_start(const QString& dict, const QString& key) {
  for (const QChar quote : {QChar('\''), QChar('"')}) {
    const qsizetype at = dict.indexOf(quote + key + quote);
    if (at < 0) continue;
    // The search starts behind the closing quote. In {'descr': '<f8'} the key is found at 1, the
    // colon at 8, and 10 is returned, where the value's quote stands. The result may equal the
    // text's size when nothing follows, so callers check before indexing.
    qsizetype i = dict.indexOf(':', at + key.size() + 2);
    if (i < 0) return -1;
    ++i;
    while (i < dict.size() && dict[i].isSpace()) ++i;
    return i;
  }
  return -1;
}

// Builds the integer from its most significant byte down, whichever end that is at. `size` must be
// 1 to 8. The little-endian bytes FE FF give 0xFFFE; read as signed, the top bit is set, the upper
// 48 bits are filled with ones and the result is -2.
qint64 read_integer(const char* p, int size, bool big, bool is_signed) {
  quint64 u = 0;
  for (int b = 0; b < size; ++b) {
    const auto byte = quint64(static_cast<unsigned char>(p[big ? b : size - 1 - b]));
    u = (u << 8) | byte;
  }
  // Eight bytes need no sign extension, and a shift by 64 would be undefined.
  if (is_signed && size < 8 && (u >> (8 * size - 1)) != 0) u |= ~quint64(0) << (8 * size);
  return is_signed ? qint64(u) : qint64(u);
}

// `size` bytes at `p` in native order.
void native(const char* p, int size, bool big, char* out) {
  // When the file's byte order differs from the machine's, the bytes are copied in reverse.
  const bool swap = big != (QSysInfo::ByteOrder == QSysInfo::BigEndian);
  for (int b = 0; b < size; ++b) out[b] = p[swap ? size - 1 - b : b];
}

// `size` is passed apart from the header because a complex item is read as two halves. Floats must
// be 2, 4 or 8 bytes, which the header parser ensures; the buffer holds no more. Dates and time
// spans fall through to the last line and give their raw signed count. Integers beyond 2^53 are
// rounded to the nearest double.
double real_value(const NpyHeader& h, const char* p, int size) {
  char buffer[8];
  if (h.kind == 'f' || h.kind == 'c') {
    native(p, size, h.big_endian, buffer);
    if (size == 2) {
      qfloat16 half;
      std::memcpy(&half, buffer, 2);
      return double(float(half));
    }
    if (size == 4) {
      float f;
      std::memcpy(&f, buffer, 4);
      return f;
    }
    double d;
    std::memcpy(&d, buffer, 8);
    return d;
  }
  if (h.kind == 'b') return p[0] != 0 ? 1 : 0;
  if (h.kind == 'u') return double(quint64(read_integer(p, size, h.big_endian, false)));
  return double(read_integer(p, size, h.big_endian, true));
}

// Decides whether a cell goes to the numbers or to the texts. Writing and later indexing must use
// this same test.
bool numeric(const NpyHeader& h) {
  return h.kind == 'f' || h.kind == 'i' || h.kind == 'u' || h.kind == 'b' || h.kind == 'M' || h.kind == 'm';
}

QString text_value(const NpyHeader& h, const char* p) {
  if (h.kind == 'c') {
    const int half = h.item_size / 2;
    const double re = real_value(h, p, half), im = real_value(h, p + half, half);
    // A negative imaginary part brings its own sign, so a plus is added only otherwise: 1+2j,
    // 1-2j.
    return QStringLiteral("%1%2%3j").arg(re, 0, 'g', 6).arg(im < 0 ? "" : "+").arg(im, 0, 'g', 6);
  }
  // Short strings are padded with zero bytes up to the item size, so the text ends at the first
  // zero or at the full size.
  if (h.kind == 'S') return QString::fromLatin1(p, qsizetype(strnlen(p, std::size_t(h.item_size))));
  // 'U': UCS-4 code points.
  QString text;
  for (int i = 0; i + 4 <= h.item_size; i += 4) {
    const auto code = char32_t(read_integer(p + i, 4, h.big_endian, false));
    // Zero code points pad a short string: "ab" in a four-character item is 97, 98, 0, 0 and stops
    // at the third.
    if (code == 0) break;
    text += QString::fromUcs4(&code, 1);
  }
  return text;
}

// What a NumPy file's values are read from, with a budget of bytes.
struct Items {
  QIODevice& device;
  qint64 base;
  int item_size;
  // A reference to the caller's counter, so that the caller sees what was spent.
  qint64& budget;
  // `count` items from item `index`; empty when the budget is spent or the read fails.
  QByteArray read(qint64 index, qint64 count) {
    const qint64 bytes = count * item_size;
    // A request over the budget is refused whole and costs nothing. An empty result is also what a
    // count of zero gives, so callers must tell the two apart.
    if (bytes > budget || !device.seek(base + index * item_size)) return {};
    budget -= bytes;
    QByteArray data = device.read(bytes);
    return data.size() == bytes ? data : QByteArray();
  }
};

void add_cell(const NpyHeader& h, const char* p, DataValues& values) {
  if (numeric(h)) {
    values.numbers.push_back(real_value(h, p, h.item_size));
  } else {
    values.texts << text_value(h, p);
  }
}

}  // namespace

QString npy_type_name(const NpyHeader& h) {
  // A list of fields leaves the descr empty, as only a quoted one is stored.
  if (h.descr.isEmpty()) return QStringLiteral("structured");
  QString name;
  const int bits = h.item_size * 8;
  switch (h.kind) {
    case 'f': name = QStringLiteral("float%1").arg(bits); break;
    case 'i': name = QStringLiteral("int%1").arg(bits); break;
    case 'u': name = QStringLiteral("uint%1").arg(bits); break;
    case 'b': return QStringLiteral("bool");
    // The bits cover both halves: 16 bytes give complex128.
    case 'c': name = QStringLiteral("complex%1").arg(bits); break;
    case 'S': return QStringLiteral("bytes (%1 each)").arg(h.item_size);
    case 'U': name = QStringLiteral("unicode string (%1 characters)").arg(h.item_size / 4); break;
    case 'O': return QStringLiteral("Python objects");
    // Drops order, kind and size digit: '<M8[ns]' leaves "[ns]".
    case 'M': name = QStringLiteral("datetime64 ") + h.descr.mid(3); break;
    case 'm': name = QStringLiteral("timedelta64 ") + h.descr.mid(3); break;
    default: return h.descr;
  }
  // Byte order means nothing for items of one byte.
  if (h.big_endian && h.item_size > 1) name += QStringLiteral(" (big-endian)");
  return name;
}

// Fills `header` from the first bytes of an array, which must hold the whole header. On an error
// text the header may be partly filled and must not be used.
QString parse_npy_header(const QByteArray& start, NpyHeader& header) {
  if (start.size() < 10 || !start.startsWith("\x93NUMPY")) return QStringLiteral("not a NumPy file (no NUMPY magic)");
  const int major = static_cast<unsigned char>(start[6]);
  qint64 length = 0;
  qint64 at = 0;
  // The length field at byte 8 has two bytes in version 1 and four in versions 2 and 3, so the
  // dict starts at 10 or 12. A version 1 header of 118 bytes puts the values at 128.
  if (major == 1) {
    length = qFromLittleEndian<quint16>(start.constData() + 8);
    at = 10;
  } else if (major == 2 || major == 3) {
    if (start.size() < 12) return QStringLiteral("the header is cut short");
    length = qFromLittleEndian<quint32>(start.constData() + 8);
    at = 12;
  } else {
    return QStringLiteral("unknown NumPy format version %1").arg(major);
  }
  if (length > max_header) return QStringLiteral("the header claims %1 bytes").arg(length);
  if (at + length > start.size()) return QStringLiteral("the header is cut short");
  const QString dict =
      major == 3 ? QString::fromUtf8(start.mid(at, length)) : QString::fromLatin1(start.mid(at, length));
  // Counted from the start of the array, not of the device; read_npy adds its own offset.
  header.data_offset = at + length;
  if (!dict.trimmed().startsWith('{')) return QStringLiteral("the header is no dict");

  const qsizetype descr = value_start(dict, QStringLiteral("descr"));
  if (descr < 0 || descr >= dict.size()) return QStringLiteral("the header names no descr");
  // A quoted descr is one plain type; anything else is taken as a list of fields.
  if (dict[descr] == '\'' || dict[descr] == '"') {
    const qsizetype end = dict.indexOf(dict[descr], descr + 1);
    if (end < 0) return QStringLiteral("the descr is not closed");
    header.descr = dict.mid(descr + 1, end - descr - 1);
    const QString d = header.descr;
    if (d.size() < 2) return QStringLiteral("unknown descr '%1'").arg(d);
    const QChar order = d[0];
    const bool has_order = order == '<' || order == '>' || order == '|' || order == '=';
    const QString rest = has_order ? d.mid(1) : d;
    header.big_endian = order == '>';
    header.kind = rest.isEmpty() ? 0 : rest[0].toLatin1();
    if (header.kind == '?') header.kind = 'b';
    // Counts the size digits behind the kind letter and stops at the first other character: '<f8'
    // gives kind f and size 8, and in '<M8[ns]' the unit is left out.
    qsizetype digits = 1;
    while (digits < rest.size() && rest[digits].isDigit()) ++digits;
    bool ok = false;
    header.item_size = rest.mid(1, digits - 1).toInt(&ok);
    // An object array's descr has no size: its items are pointers.
    if (header.kind == 'O' && digits == 1) ok = true, header.item_size = 8;
    // A unicode string's size counts characters of four bytes.
    if (header.kind == 'U' && ok && header.item_size <= (1 << 18)) header.item_size *= 4;
    if (!ok || header.item_size <= 0 || header.item_size > (1 << 20))
      return QStringLiteral("unknown descr '%1'").arg(d);
    if (QStringLiteral("fiubcSUOVMm").indexOf(QChar(header.kind)) < 0)
      return QStringLiteral("unknown descr '%1'").arg(d);
    // These are the widths real_value can decode into its buffer of eight bytes.
    if (header.kind == 'f' && header.item_size != 2 && header.item_size != 4 && header.item_size != 8) {
      return QStringLiteral("float of %1 bytes is not shown").arg(header.item_size);
    }
    if ((header.kind == 'i' || header.kind == 'u' || header.kind == 'M' || header.kind == 'm') &&
        (header.item_size > 8 || (header.item_size & (header.item_size - 1)) != 0)) {
      return QStringLiteral("unknown descr '%1'").arg(d);
    }
    if (header.kind == 'c' && header.item_size != 8 && header.item_size != 16) {
      return QStringLiteral("complex of %1 bytes is not shown").arg(header.item_size);
    }
  } else {
    header.kind = 'V';  // a list of fields
  }

  const qsizetype fortran = value_start(dict, QStringLiteral("fortran_order"));
  if (fortran < 0) return QStringLiteral("the header names no fortran_order");
  // Anything but True counts as row-major.
  header.fortran = QStringView(dict).mid(fortran).startsWith(QStringLiteral("True"));

  const qsizetype shape = value_start(dict, QStringLiteral("shape"));
  if (shape < 0 || shape >= dict.size() || dict[shape] != '(') return QStringLiteral("the header names no shape");
  const qsizetype close = dict.indexOf(')', shape);
  if (close < 0) return QStringLiteral("the shape is not closed");
  header.shape.clear();
  for (const QString& part : dict.mid(shape + 1, close - shape - 1).split(',')) {
    // A one-dimensional shape is written (3,), which splits into "3" and an empty part. For ()
    // nothing is left, and the empty shape means a scalar.
    if (part.trimmed().isEmpty()) continue;
    bool ok = false;
    const qint64 n = part.trimmed().toLongLong(&ok);
    if (!ok || n < 0) return QStringLiteral("the shape holds '%1'").arg(part.trimmed());
    header.shape.push_back(n);
  }
  return {};
}

// Reads the array that lies in `length` bytes from `offset`, so a file and an archive member go
// the same way. `content` is changed only at the very end: after an error it is as before, and
// read_npz can add its own entry for the member.
QString read_npy(QIODevice& device, qint64 offset, qint64 length, const QString& name, const DataLimits& limits,
                 DataContent& content) {
  if (!device.seek(offset)) return QStringLiteral("cannot read it");
  // The longest header accepted plus the longest prefix before it; a shorter array gives what it
  // has.
  const QByteArray start = device.read(std::min<qint64>(length, max_header + 12));
  NpyHeader h;
  if (const QString problem = parse_npy_header(start, h); !problem.isEmpty()) return problem;
  DataNode node;
  node.name = name;
  node.type = npy_type_name(h);
  node.shape = h.shape;
  if (h.fortran) node.attributes << QStringLiteral("order = Fortran (column-major)");

  qint64 count = 1;
  for (qint64 n : h.shape) {
    // Divides before multiplying, so the product can't overflow; a zero side is let through and
    // makes the count 0. A scalar keeps the count 1.
    if (n != 0 && count > std::numeric_limits<qint64>::max() / n) return QStringLiteral("the shape is too large");
    count *= n;
  }
  DataValues values;
  // What earlier arrays left of the byte budget, never below zero.
  qint64 items_left = std::max<qint64>(0, limits.byte_cap - content.bytes_read);
  if (count > std::numeric_limits<qint64>::max() / std::max(h.item_size, 1))
    return QStringLiteral("the shape is too large");
  const qint64 bytes = count * h.item_size;
  // Objects and fields are settled before the length check, because pickled data does not take
  // count times item size.
  if (h.kind == 'O') {
    values.note = QStringLiteral("Python objects (pickled): values not shown.");
  } else if (h.kind == 'V') {
    values.note = QStringLiteral("Structured values (fields) are not shown.");
  } else if (h.data_offset + bytes > length) {
    return QStringLiteral("cut short: its shape needs %1 bytes of values, it holds %2")
        .arg(bytes)
        .arg(std::max<qint64>(0, length - h.data_offset));
  } else {
    Items items{device, offset + h.data_offset, h.item_size, items_left};
    if (h.shape.size() == 2) {
      const qint64 rows = h.shape[0], columns = h.shape[1];
      // Numbers in two dimensions are also drawn as a grey picture, which may need a larger block
      // than the table. With a picture side of 256 and 50 table rows, a 1000-row array has 256
      // rows read and 50 listed.
      const bool picture = numeric(h);
      const qint64 side_rows =
          std::min<qint64>(rows, picture ? std::max(limits.image_side, limits.table_rows) : limits.table_rows);
      const qint64 side_columns =
          std::min<qint64>(columns, picture ? std::max(limits.image_side, limits.table_columns) : limits.table_columns);
      DataValues block;
      block.columns = int(side_columns);
      // Read row by row (or column by column in Fortran order): only the block.
      std::vector<QByteArray> lines;
      // The outer loop runs over stored lines: rows normally, columns in Fortran order.
      const qint64 outer = h.fortran ? side_columns : side_rows;
      const qint64 inner = h.fortran ? side_rows : side_columns;
      for (qint64 o = 0; o < outer; ++o) {
        // Steps by the full stored line but reads only its start. In a Fortran array of 5 rows,
        // column 2 starts at item 10.
        QByteArray line = items.read(o * (h.fortran ? rows : columns), inner);
        // An empty line is right when the block has no width; otherwise the budget was spent or
        // the read failed.
        if (line.isEmpty() && inner > 0) return QStringLiteral("cannot read its values");
        lines.push_back(std::move(line));
      }
      for (qint64 r = 0; r < side_rows; ++r) {
        for (qint64 c = 0; c < side_columns; ++c) {
          // Finds cell (r, c) in its stored line. Cells are added row by row in both orders, so
          // the block is row-major from here on.
          const qint64 at = h.fortran ? c : r, in = h.fortran ? r : c;
          add_cell(h, lines[std::size_t(at)].constData() + in * h.item_size, block);
        }
      }
      if (picture) block.image = grey_image(block.numbers, int(side_rows), int(side_columns));
      // The full size is kept only when the picture shows a part of the array.
      if (picture && (side_rows < rows || side_columns < columns)) block.image_of = QSize(int(columns), int(rows));
      // The table shows its own, smaller block.
      const qint64 table_rows = std::min<qint64>(side_rows, limits.table_rows);
      const qint64 table_columns = std::min<qint64>(side_columns, limits.table_columns);
      values.columns = int(table_columns);
      values.image = block.image;
      values.image_of = block.image_of;
      for (qint64 r = 0; r < table_rows; ++r) {
        for (qint64 c = 0; c < table_columns; ++c) {
          // The stride is the block's width, not the table's: with 256 columns read and 20 shown,
          // the second row starts at 256.
          const std::size_t i = std::size_t(r * side_columns + c);
          if (picture) {
            values.numbers.push_back(block.numbers[i]);
          } else {
            values.texts << block.texts[qsizetype(i)];
          }
        }
      }
      // Refers to the table, not to the picture, which may cover more.
      values.all = table_rows == rows && table_columns == columns;
    } else {
      // Scalars, single dimensions and three or more are shown as one run in stored order.
      const qint64 n = std::min<qint64>(count, limits.values);
      const QByteArray data = items.read(0, n);
      if (data.isEmpty() && n > 0) return QStringLiteral("cannot read its values");
      for (qint64 i = 0; i < n; ++i) add_cell(h, data.constData() + i * h.item_size, values);
      values.all = n == count;
      if (h.shape.size() > 2) {
        values.note = h.fortran ? QStringLiteral("First values in stored (Fortran) order.")
                                : QStringLiteral("First values in stored (row-major) order.");
      }
    }
  }
  // The index is taken before the push, so it is that of the new values.
  node.values = int(content.values.size());
  content.values.push_back(std::move(values));
  // Carries the spending on to the next array. With a cap of 100 and 30 spent, 70 are left;
  // reading 20 leaves 50, and 50 is stored.
  content.bytes_read = limits.byte_cap - items_left;
  content.nodes.push_back(std::move(node));
  return {};
}

namespace {

// These two don't check the bounds; callers make sure that the bytes are there.
quint16 u16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

}  // namespace

// Finds the central directory from the end of the file and walks its entries. A broken directory
// fails the whole read, while a broken member is only listed with a note, and the walk goes on.
QString read_npz(QIODevice& device, qint64 size, const DataLimits& limits, DataContent& content) {
  // The end-of-central-directory record is in the last 64 KiB and 22 bytes.
  const qint64 tail_size = std::min<qint64>(size, 65535 + 22);
  if (!device.seek(size - tail_size)) return QStringLiteral("cannot read it");
  const QByteArray tail = device.read(tail_size);
  // The last match is taken, as the record closes the archive; its 22 fixed bytes must fit in the
  // tail.
  const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (end < 0 || end + 22 > tail.size()) return QStringLiteral("not a zip archive (no central directory)");
  const quint16 entries = u16(tail, end + 10);
  const quint32 directory_size = u32(tail, end + 12);
  const quint32 directory_offset = u32(tail, end + 16);
  // These all-ones values mark fields whose real values are in zip64 records.
  if (directory_offset == 0xffffffffU || entries == 0xffff) return QStringLiteral("a zip64 archive is not shown");
  // Checked before the directory is read, so at most 16 MiB are taken. The sum is made in 64 bits,
  // where two 32-bit values can't wrap.
  if (qint64(directory_offset) + directory_size > size || directory_size > (16U << 20)) {
    return QStringLiteral("its central directory lies outside the file");
  }
  if (!device.seek(directory_offset)) return QStringLiteral("cannot read it");
  const QByteArray directory = device.read(directory_size);
  if (directory.size() != qsizetype(directory_size)) return QStringLiteral("its central directory is cut short");
  qsizetype at = 0;
  int compressed = 0;
  for (int e = 0; e < entries; ++e) {
    // An entry has 46 fixed bytes, followed by name, extra field and comment.
    if (at + 46 > directory.size() || !directory.mid(at, 4).startsWith("PK\x01\x02")) {
      return QStringLiteral("its central directory is damaged at entry %1").arg(e + 1);
    }
    const quint16 method = u16(directory, at + 10);
    const quint32 stored_size = u32(directory, at + 20);
    const quint16 name_length = u16(directory, at + 28), extra = u16(directory, at + 30),
                  comment = u16(directory, at + 32);
    const quint32 local = u32(directory, at + 42);
    if (at + 46 + name_length > directory.size()) return QStringLiteral("its central directory is damaged");
    QString name = QString::fromUtf8(directory.mid(at + 46, name_length));
    // Moves on before any `continue` below, so that a skipped member still leads to the next
    // entry.
    at += 46 + name_length + extra + comment;
    // Past the limit the walk continues just to count the rest.
    if (int(content.nodes.size()) >= limits.nodes) {
      ++content.left_out;
      continue;
    }
    if (name.endsWith(QStringLiteral(".npy"))) name.chop(4);
    // Lists a member with a note in place of values and marks its shape as unknown.
    auto listed_only = [&](const QString& note) {
      DataNode node;
      node.name = name;
      node.type = QStringLiteral("?");
      node.shape_known = false;
      node.values = int(content.values.size());
      DataValues values;
      values.note = note;
      content.values.push_back(values);
      content.nodes.push_back(node);
    };
    // Method 0 means stored as is; only then can the bytes be read straight from the archive.
    if (method != 0) {
      ++compressed;
      listed_only(QStringLiteral("Compressed member: not shown."));
      continue;
    }
    // The member's data follows its local header, whose name and extra field may differ in length.
    QByteArray header;
    if (device.seek(local)) header = device.read(30);
    if (header.size() != 30 || !header.startsWith("PK\x03\x04")) {
      listed_only(QStringLiteral("Its local header is damaged."));
      continue;
    }
    // With a local header at 0, a name of 5 bytes and no extra field, the data starts at 35.
    const qint64 data = qint64(local) + 30 + u16(header, 26) + u16(header, 28);
    if (data + stored_size > size) {
      listed_only(QStringLiteral("Cut short: the member runs past the end of the file."));
      continue;
    }
    if (int(content.values.size()) >= limits.read_arrays) {
      listed_only(QStringLiteral("Not read: more than %1 arrays.").arg(limits.read_arrays));
      continue;
    }
    // After a failure nothing of the array has been added, so this gives the member one entry, not
    // two.
    if (const QString problem = read_npy(device, data, stored_size, name, limits, content); !problem.isEmpty()) {
      listed_only(QStringLiteral("Cannot be shown: ") + problem + '.');
    }
  }
  if (compressed > 0) {
    // Gives "1 compressed member not shown" or "3 compressed members not shown".
    content.remark = QStringLiteral("%1 compressed member%2 not shown").arg(compressed).arg(compressed == 1 ? "" : "s");
  }
  return {};
}

}  // namespace dorv::desktop
