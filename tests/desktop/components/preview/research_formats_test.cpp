// Previews of research data files: NumPy .npy arrays (types, byte orders,
// C and Fortran order, a 1-D plot, a 2-D picture) and .npz archives
// (stored members shown, compressed ones listed), HDF5 and NetCDF trees
// with their attributes and first values, multi-page TIFF pages; and files
// that are cut short or hostile, which give a sentence, never a crash.
#include <hdf5.h>
#include <netcdf.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>
#include <array>
#include <cstring>

#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/preview/data_tree_view.hpp"
#include "desktop/components/preview/image_pages_view.hpp"
#include "desktop/components/preview/plot_widget.hpp"
#include "desktop/lib/preview_content.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// An upper bound only: the QTRY macros go on as soon as their condition holds, so a long limit
// costs time only when a load never ends.
constexpr int generous_ms = 30000;

// Loading goes on after setFile returns, so the event loop has to turn until loading() is false.
// The extra processEvents delivers events still queued at that moment, so the checks that follow
// see the finished page.
void show(DataPreview& preview, const QString& path) {
  preview.setFile(path);
  QTRY_VERIFY_WITH_TIMEOUT(!preview.loading(), generous_ms);
  QCoreApplication::processEvents();
}

// An .npy file as NumPy writes it: version 1.0, the dict padded to 64 bytes.
QByteArray npy(const QByteArray& descr, const QByteArray& shape, const QByteArray& data, bool fortran = false) {
  // The 10 bytes before the dict (magic, version, length) and the closing newline count towards
  // the 64. With "<f8" and "(5,)" the dict has 57 characters, 10 + 57 + 1 = 68, so 60 spaces bring
  // the header to 128 bytes.
  QByteArray dict =
      "{'descr': '" + descr + "', 'fortran_order': " + (fortran ? "True" : "False") + ", 'shape': " + shape + ", }";
  while ((10 + dict.size() + 1) % 64 != 0) dict += ' ';
  dict += '\n';
  // The length is given because the version ends in a NUL byte, at which a plain C string would
  // stop.
  QByteArray out("\x93NUMPY\x01\x00", 8);
  // Taken after padding and newline are added, since the field covers both: 118 in the example
  // above, so the values begin at byte 128.
  const quint16 length = qToLittleEndian<quint16>(quint16(dict.size()));
  out.append(reinterpret_cast<const char*>(&length), 2);
  return out + dict + data;
}

// Copies the values in the byte order of the machine, so the result fits a '<' descr on a
// little-endian host. T has to be given by the caller, as it sets the width of each element.
template <typename T>
QByteArray raw(std::initializer_list<T> values) {
  QByteArray out;
  for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof(T));
  return out;
}

// The parameter is a copy, so it can be swapped in place before its two bytes are appended; the
// output is little-endian on any host.
void put16(QByteArray& b, quint16 v) {
  v = qToLittleEndian(v);
  b.append(reinterpret_cast<const char*>(&v), 2);
}
void put32(QByteArray& b, quint32 v) {
  v = qToLittleEndian(v);
  b.append(reinterpret_cast<const char*>(&v), 4);
}

// A zip archive of members, each stored (method 0) or marked deflated (8).
QByteArray zip(const std::vector<std::tuple<QByteArray, QByteArray, int>>& members) {
  // Two buffers grow together: out takes each local header with its data, directory the matching
  // central record. The directory can only follow the last member, so it is kept apart until the
  // loop ends.
  QByteArray out, directory;
  for (const auto& [name, data, method] : members) {
    // Taken before the signature is appended, because the central record has to point at the start
    // of the local header. The first member is at 0; the next is at 30 + name + data, so 187 after
    // a 5-letter name with 152 bytes.
    const auto local = quint32(out.size());
    out += QByteArray("PK\x03\x04", 4);
    put16(out, 20);
    put16(out, 0);
    put16(out, quint16(method));
    put32(out, 0);  // time and date
    put32(out, 0);  // crc, not checked by the preview
    // Both sizes are the same even for method 8: the data is never packed here, only marked as
    // packed.
    put32(out, quint32(data.size()));
    put32(out, quint32(data.size()));
    put16(out, quint16(name.size()));
    put16(out, 0);
    out += name + data;
    directory += QByteArray("PK\x01\x02", 4);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, quint16(method));
    put32(directory, 0);
    put32(directory, 0);
    put32(directory, quint32(data.size()));
    put32(directory, quint32(data.size()));
    put16(directory, quint16(name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    // The offset ends the fixed 46 bytes of the central record; the name follows directly, with no
    // extra field or comment.
    put32(directory, local);
    directory += name;
  }
  // Where the central directory starts, read before it is appended. The end record below repeats
  // this offset together with the directory's size, and a reader finds the members through these
  // two.
  const auto at = quint32(out.size());
  out += directory;
  out += QByteArray("PK\x05\x06", 4);
  put16(out, 0);
  put16(out, 0);
  put16(out, quint16(members.size()));
  put16(out, quint16(members.size()));
  put32(out, quint32(directory.size()));
  put32(out, at);
  // A comment length of 0 makes the end record exactly 22 bytes, which the "outside the file" row
  // relies on when it cuts it off with right(22).
  put16(out, 0);
  return out;
}

// A cell without an item gives an empty string, so a comparison fails with a readable text instead
// of following a null pointer. A missing item and an empty one look the same here.
QString table_cell(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item != nullptr ? item->text() : QString();
}

// The iterator goes depth first, a parent before its children, so the list has the order seen in a
// fully expanded tree. It takes a non-const tree, hence the cast; nothing is changed through it.
QStringList tree_names(const QTreeWidget* tree) {
  QStringList names;
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it != nullptr; ++it) names << (*it)->text(0);
  return names;
}

// A string attribute of fixed length, as h5py writes many.
void text_attribute(hid_t object, const char* name, const char* value) {
  // H5T_C_S1 itself is read-only, so a copy is sized. The size is the text without its terminator,
  // which a reader must not expect; it has to be above zero, so value may not be empty.
  const hid_t type = H5Tcopy(H5T_C_S1);
  H5Tset_size(type, strlen(value));
  const hid_t space = H5Screate(H5S_SCALAR);
  const hid_t attribute = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
  H5Awrite(attribute, type, value);
  H5Aclose(attribute);
  H5Sclose(space);
  H5Tclose(type);
}

// /          title = "field study"
// /image     int16 3 x 4
// /site      group
//   temperature  float64 5, units = "degC", scale = 0.5
// /alias     soft link to /site
void write_hdf5(const QString& path) {
  // An existing file of this name is overwritten, so tests that share the folder can write it
  // again.
  const hid_t file = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  text_attribute(file, "title", "field study");
  const hid_t site = H5Gcreate2(file, "site", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  const hsize_t five = 5;
  hid_t space = H5Screate_simple(1, &five, nullptr);
  // The type in the file is fixed as little-endian 64-bit, while H5Dwrite below names the native
  // type of the array in memory; the library converts between the two where they differ.
  hid_t data = H5Dcreate2(site, "temperature", H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  const double temperatures[] = {12.5, 13, 14.25, 13.5, 11};
  H5Dwrite(data, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, temperatures);
  text_attribute(data, "units", "degC");
  const hid_t scalar = H5Screate(H5S_SCALAR);
  const hid_t scale = H5Acreate2(data, "scale", H5T_IEEE_F64LE, scalar, H5P_DEFAULT, H5P_DEFAULT);
  const double half = 0.5;
  H5Awrite(scale, H5T_NATIVE_DOUBLE, &half);
  H5Aclose(scale);
  H5Sclose(scalar);
  H5Dclose(data);
  H5Sclose(space);
  const hsize_t dims[] = {3, 4};
  // space and data are used again for the second dataset, which is only right because both handles
  // were closed just before.
  space = H5Screate_simple(2, dims, nullptr);
  data = H5Dcreate2(file, "image", H5T_STD_I16LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  // Row by row, each value being 10 * row + column, so a cell shows where it came from: row 2,
  // column 1 is 21.
  const short pixels[] = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};
  H5Dwrite(data, H5T_NATIVE_SHORT, H5S_ALL, H5S_ALL, H5P_DEFAULT, pixels);
  H5Dclose(data);
  H5Sclose(space);
  // A soft link stores just the path, so /site is reachable by two names; hdf5_tree checks that it
  // is listed without its contents appearing twice.
  H5Lcreate_soft("/site", file, "alias", H5P_DEFAULT, H5P_DEFAULT);
  // Every object handle is closed before the file: HDF5 keeps a file open while objects in it are,
  // and the preview, or a test that cuts the file, needs it complete on disk.
  H5Gclose(site);
  H5Fclose(file);
}

// time(4) with units, field(y, x) float, a global title; in netCDF-4 also
// a group "extra" with counts(time).
void write_netcdf(const QString& path, bool netcdf4) {
  int file = 0, time = 0, y = 0, x = 0, time_var = 0, field = 0;
  // The flag picks the format on disk: with NC_NETCDF4 the file is built on HDF5, without it the
  // classic format is written. NC_CLOBBER replaces a file left by an earlier row.
  nc_create(QFile::encodeName(path).constData(), netcdf4 ? NC_NETCDF4 | NC_CLOBBER : NC_CLOBBER, &file);
  // The length is passed by hand and leaves out the terminator: 11 for this title, 21 for the
  // units below. It has to be changed along with the text.
  nc_put_att_text(file, NC_GLOBAL, "title", 11, "field study");
  nc_def_dim(file, "time", 4, &time);
  nc_def_dim(file, "y", 2, &y);
  nc_def_dim(file, "x", 3, &x);
  nc_def_var(file, "time", NC_DOUBLE, 1, &time, &time_var);
  nc_put_att_text(file, time_var, "units", 21, "days since 2020-01-01");
  const int yx[] = {y, x};
  nc_def_var(file, "field", NC_FLOAT, 2, yx, &field);
  int extra = 0, counts = 0;
  // Groups exist in netCDF-4 only. The variable in the group uses the time dimension of its
  // parent, which is visible from inside, so extra defines no dimension of its own.
  if (netcdf4) {
    nc_def_grp(file, "extra", &extra);
    nc_def_var(extra, "counts", NC_INT, 1, &time, &counts);
  }
  // Definitions have to end before values are written: the classic format refuses data while still
  // in define mode.
  nc_enddef(file);
  const double days[] = {0, 1, 2, 3.5};
  nc_put_var_double(file, time_var, days);
  // The last dimension, x, runs fastest: y = 1, x = 2 is element 1 * 3 + 2 = 5, the 6.5 that
  // netcdf_tree looks for.
  const float values[] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
  nc_put_var_float(file, field, values);
  if (netcdf4) {
    const int numbers[] = {7, 8, 9, 10};
    nc_put_var_int(extra, counts, numbers);
  }
  nc_close(file);
}

// A TIFF of grey pages (width, height, grey), uncompressed, one strip per
// page: Qt's writer makes one page per file.
QByteArray grey_tiff(const std::vector<std::array<int, 3>>& pages) {
  QByteArray out("II*\0", 4);
  put32(out, 0);  // the first page's directory, set below
  // Position of the offset that must point to the next directory: at first the field in the
  // header, later the last four bytes of the directory before.
  qsizetype link = 4;
  for (const auto& [width, height, grey] : pages) {
    const auto pixels = quint32(out.size());
    out += QByteArray(width * height, char(grey));
    // A directory has to start at an even offset, so an odd number of pixels gets one filler byte.
    if (out.size() % 2 != 0) out += '\0';
    const auto directory = quint32(out.size());
    // Filled in only now that the directory's place is known. For a first page of 40 x 30 the
    // pixels take bytes 8 to 1207, so 1208 is written at byte 4.
    qToLittleEndian<quint32>(directory, out.data() + link);
    // Each entry is tag, type, value, and the tags have to stay in ascending order, as TIFF
    // requires; a new one goes in its sorted place.
    const std::vector<std::array<quint32, 3>> entries{{256, 4, quint32(width)},
                                                      {257, 4, quint32(height)},
                                                      {258, 3, 8},
                                                      {259, 3, 1},
                                                      {262, 3, 1},
                                                      {273, 4, pixels},
                                                      {277, 3, 1},
                                                      {278, 4, quint32(height)},
                                                      {279, 4, quint32(width * height)}};
    put16(out, quint16(entries.size()));
    for (const auto& [tag, type, value] : entries) {
      put16(out, quint16(tag));
      put16(out, quint16(type));
      put32(out, 1);
      // The value field is four bytes wide whatever the type. A 16-bit value takes the first two
      // and is filled up with zeros, so each entry stays 12 bytes long.
      if (type == 3) {
        put16(out, quint16(value));
        put16(out, 0);
      } else {
        put32(out, value);
      }
    }
    // Remembers the four zero bytes written next. A further page overwrites them with its
    // directory's offset; after the last page they stay zero, which ends the chain. In the example
    // above that is byte 1208 + 2 + 9 * 12 = 1318.
    link = out.size();
    put32(out, 0);
  }
  return out;
}

// Turns a shown name into the number that selectNode takes, read from the item's data. The first
// match in tree order wins, so names should be unique; -1 means no item has that name.
int node_named(const DataTreeView* view, const QString& name) {
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(view->tree())); *it != nullptr; ++it) {
    if ((*it)->text(0) == name) return (*it)->data(0, Qt::UserRole + 1).toInt();
  }
  return -1;
}

}  // namespace

// Qt Test runs each slot ending in _data first, then the slot of the same name once per row. Each
// test writes its own input, loads it in a fresh DataPreview and checks the widgets, so the tests
// share no state but the temporary folder.
class ResearchFormatsTest : public QObject {
  Q_OBJECT

 private:
  // Shared by all tests and rows and removed with the test object. Files of the same name are
  // overwritten, so a test must write its file before showing it and not rely on an earlier one.
  QTemporaryDir dir_;
  // Stops the whole run on failure, since checks on a file that was not written would mean
  // nothing. The QFile closes on return, so the bytes are on disk before the preview opens the
  // path.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("cannot write %s", qPrintable(path));
    return path;
  }

 private slots:
  // A 1-D array is expected as one column with a plot, a 2-D one as a table with a picture. The
  // cells tell the orders apart: for the 2 x 3 Fortran array, row 1, column 2 is element 2 * 2 + 1
  // = 5, value 6; read in C order, cell 1,0 would give 4, not 2.
  void npy_arrays_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // Cells as "row,column=text".
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<int>("drawing");
    QTest::addRow("1-D float64") << npy("<f8", "(5,)", raw<double>({0.5, 1.5, -2, 4, 8})) << "float64"
                                 << "5" << 5 << 1 << QStringList{"0,0=0.5", "2,0=-2", "4,0=8"}
                                 << int(DataTreeView::Drawing::plot);
    // Cell 1,2 is element 1 * 4 + 2 = 6, which holds 12.
    QTest::addRow("2-D int32 in C order")
        << npy("<i4", "(3, 4)", raw<qint32>({0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23})) << "int32"
        << "3 x 4" << 3 << 4 << QStringList{"0,3=3", "1,2=12", "2,0=20"} << int(DataTreeView::Drawing::image);
    // Stored column by column: the first column is 1, 2.
    QTest::addRow("2-D float32 in Fortran order")
        << npy("<f4", "(2, 3)", raw<float>({1, 2, 3, 4, 5, 6}), true) << "float32"
        << "2 x 3" << 2 << 3 << QStringList{"0,0=1", "1,0=2", "0,1=3", "1,2=6"} << int(DataTreeView::Drawing::image);
    QByteArray big;
    // The high byte goes first. The values show a missed swap: 1 would read as 256 and 256 as 1.
    // 0xfffe has its top bit set, so it also checks the sign: -2, not 65534.
    for (quint16 v : {quint16(1), quint16(256), quint16(0xfffe)}) big += char(v >> 8), big += char(v & 0xff);
    QTest::addRow("big-endian int16") << npy(">i2", "(3,)", big) << "int16 (big-endian)"
                                      << "3" << 3 << 1 << QStringList{"0,0=1", "1,0=256", "2,0=-2"}
                                      << int(DataTreeView::Drawing::plot);
    QTest::addRow("uint8 and bool") << npy("|b1", "(2,)", QByteArray("\x01\x00", 2)) << "bool"
                                    << "2" << 2 << 1 << QStringList{"0,0=1", "1,0=0"}
                                    << int(DataTreeView::Drawing::plot);
    QByteArray ucs4;
    // Three code points of four bytes per string, shorter ones filled with NUL; the fill must not
    // show up in the cell. The count of 6 is needed because the literal holds a NUL in the middle.
    for (char32_t c : std::u32string(U"ab\0\u00e9x\0", 6)) ucs4 += raw<quint32>({quint32(c)});
    QTest::addRow("unicode strings") << npy("<U3", "(2,)", ucs4) << "unicode string (3 characters)"
                                     << "2" << 2 << 1 << QStringList{"0,0=ab", QStringLiteral("1,0=\u00e9x")}
                                     << int(DataTreeView::Drawing::none);
    // An empty shape still means one value, so a table of 1 x 1 and no drawing.
    QTest::addRow("scalar") << npy("<f8", "()", raw<double>({3.25})) << "float64"
                            << "scalar" << 1 << 1 << QStringList{"0,0=3.25"} << int(DataTreeView::Drawing::none);
    // The 16 bytes are filler that must not be interpreted: the node keeps its shape and type, but
    // the table stays empty and the details say so.
    QTest::addRow("Python objects, values not shown")
        << npy("|O", "(2,)", QByteArray(16, 'x')) << "Python objects"
        << "2" << 0 << 0 << QStringList{} << int(DataTreeView::Drawing::none);
  }

  void npy_arrays() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(QString, shape);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QStringList, cells);
    QFETCH(int, drawing);
    const QString path = write(QStringLiteral("array.npy"), bytes);
    DataPreview preview;
    preview.resize(900, 600);
    show(preview, path);
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::data_tree_page));
    QVERIFY2(preview.header()->text().contains(QStringLiteral("NumPy array")), qPrintable(preview.header()->text()));
    DataTreeView* view = preview.dataTree();
    QCOMPARE(view->tree()->topLevelItemCount(), 1);
    QCOMPARE(view->tree()->topLevelItem(0)->text(1), shape);
    QCOMPARE(view->tree()->topLevelItem(0)->text(2), type);
    QCOMPARE(view->values()->rowCount(), rows);
    QCOMPARE(view->values()->columnCount(), columns);
    // Splits "1,2=12" at the first '=' into place and text, then the place at the comma: row 1,
    // column 2 has to read "12". Comparing text also checks how numbers are formatted.
    for (const QString& c : cells) {
      const QString at = c.section('=', 0, 0);
      QCOMPARE(table_cell(view->values(), at.section(',', 0, 0).toInt(), at.section(',', 1, 1).toInt()),
               c.section('=', 1));
    }
    QCOMPARE(int(view->drawing()), drawing);
    // One point per value: arrays this short are plotted whole.
    if (drawing == int(DataTreeView::Drawing::plot)) QCOMPARE(int(view->plot()->points().size()), rows);
    if (drawing == int(DataTreeView::Drawing::image)) QVERIFY(view->image()->imageSize().width() >= columns);
    if (rows == 0) QVERIFY(view->details()->text().contains(QStringLiteral("not shown")));
  }

  // A large array: only the first values are read, the picture is the top-left block.
  void npy_large_array_is_read_in_part() {
    QByteArray data;
    const int side = 1000;
    data.reserve(side * side);
    // The period of 251 does not divide the row length, so rows start differently: row 1 begins at
    // element 1000, value 1000 % 251 = 247. A reader that skipped less than a whole row would show
    // another number.
    for (int i = 0; i < side * side; ++i) data += char(i % 251);
    const QString path = write(QStringLiteral("large.npy"), npy("|u1", "(1000, 1000)", data));
    // The expected sizes come from the same limits the preview gets, so the test holds for other
    // defaults too, as long as they stay below 1000 on each side.
    PreviewLimits limits;
    DataPreview preview(nullptr, limits);
    show(preview, path);
    DataTreeView* view = preview.dataTree();
    QCOMPARE(view->values()->rowCount(), limits.data.table_rows);
    QCOMPARE(view->values()->columnCount(), limits.data.table_columns);
    QCOMPARE(table_cell(view->values(), 1, 0), QString::number(side % 251));
    QCOMPARE(view->image()->imageSize(), QSize(limits.data.image_side, limits.data.image_side));
    QVERIFY(view->details()->text().contains(QStringLiteral("First values")));
  }

  void npz_archive() {
    const QByteArray a = npy("<f8", "(3,)", raw<double>({1, 2, 3}));
    const QByteArray b = npy("<i8", "(2, 2)", raw<qint64>({5, 6, 7, 8}));
    // Four members for four outcomes: two readable arrays, one marked as compressed, and one with
    // the right magic but format version 9. A bad member must not keep the others from being
    // shown.
    const QString path = write(QStringLiteral("arrays.npz"),
                               zip({{"a.npy", a, 0},
                                    {"b.npy", b, 0},
                                    {"packed.npy", QByteArray(40, 'z'), 8},
                                    {"broken.npy", QByteArray("\x93NUMPY\x09\x00\x00\x00\x00\x00", 12), 0}}));
    DataPreview preview;
    show(preview, path);
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::data_tree_page));
    QVERIFY2(preview.header()->text().contains(QStringLiteral("1 compressed member not shown")),
             qPrintable(preview.header()->text()));
    DataTreeView* view = preview.dataTree();
    // Member names lose their .npy ending and keep the order of the archive, so the numbers given
    // to selectNode below are positions in the list of members.
    QCOMPARE(tree_names(view->tree()), (QStringList{"a", "b", "packed", "broken"}));
    QCOMPARE(view->tree()->topLevelItem(1)->text(1), QStringLiteral("2 x 2"));
    // Read before any selection: the first array is shown as soon as the file is loaded.
    QCOMPARE(table_cell(view->values(), 2, 0), QStringLiteral("3"));
    view->selectNode(1);
    QCOMPARE(table_cell(view->values(), 1, 0), QStringLiteral("7"));
    view->selectNode(2);
    QVERIFY(view->details()->text().contains(QStringLiteral("Compressed member: not shown")));
    view->selectNode(3);
    QVERIFY2(view->details()->text().contains(QStringLiteral("unknown NumPy format version 9")),
             qPrintable(view->details()->text()));
  }

  void hostile_files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    // 128 bytes of header and 32 of values. Cutting 5 leaves 27, so the last number is incomplete;
    // keeping only 30 ends inside the dict, which is why the two rows expect different sentences.
    const QByteArray whole = npy("<f8", "(4,)", raw<double>({1, 2, 3, 4}));
    QTest::addRow("empty .npy") << "empty.npy" << QByteArray() << "not a NumPy file";
    QTest::addRow("no magic") << "text.npy" << QByteArray("hello, world") << "not a NumPy file";
    QTest::addRow("values cut short") << "cut.npy" << whole.left(whole.size() - 5) << "cut short";
    QTest::addRow("header cut short") << "head.npy" << whole.left(30) << "header is cut short";
    QTest::addRow("negative shape") << "neg.npy" << npy("<f8", "(-3,)", {}) << "the shape holds '-3'";
    // The product is 2 to the power 96. In 64 bits it would wrap to 0 and seem to match a file
    // without values, so the size has to be checked while multiplying.
    QTest::addRow("shape that overflows")
        << "huge.npy" << npy("<f8", "(4294967296, 4294967296, 4294967296)", {}) << "too large";
    QTest::addRow("unknown type") << "type.npy" << npy("<q9", "(1,)", QByteArray(9, 0)) << "unknown descr";
    // The replacement has the same number of letters, so the header length stays right and only
    // the key is missing.
    QTest::addRow("no shape") << "noshape.npy" << npy("<f8", "(1,)", {}).replace("'shape'", "'shope'")
                              << "names no shape";
    QTest::addRow("npz no zip") << "bad.npz" << QByteArray(100, 'x') << "not a zip archive";
    // The end record names a directory at offset 30 + 5 + 160 = 195, but the joined file keeps
    // just 20 + 22 = 42 bytes, so the offset points past its end.
    QByteArray cut_zip = zip({{"a.npy", whole, 0}});
    QTest::addRow("npz central directory outside")
        << "outside.npz" << cut_zip.mid(0, 20) + cut_zip.right(22) << "outside the file";
  }

  void hostile_files() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    const QString path = write(name, bytes);
    DataPreview preview;
    show(preview, path);
    // A file that gives nothing at all goes to the notice page, not to an empty tree, and the
    // notice has both the reason and the path.
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::notice_page));
    QVERIFY2(preview.notice()->text().contains(says), qPrintable(preview.notice()->text()));
    QVERIFY2(preview.notice()->text().contains(path), qPrintable(preview.notice()->text()));
  }

  void hdf5_tree() {
    const QString path = dir_.filePath(QStringLiteral("study.h5"));
    write_hdf5(path);
    DataPreview preview;
    preview.resize(900, 600);
    show(preview, path);
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::data_tree_page));
    QVERIFY2(preview.header()->text().contains(QStringLiteral("HDF5")), qPrintable(preview.header()->text()));
    DataTreeView* view = preview.dataTree();
    // Siblings are expected by name, not in the order of creation: site was made first and alias
    // last. Nothing is listed under alias.
    QCOMPARE(tree_names(view->tree()), (QStringList{"/", "alias", "image", "site", "temperature"}));
    // The first dataset is shown at once: a 2-D one as a table and a picture.
    QCOMPARE(view->tree()->currentItem()->text(0), QStringLiteral("image"));
    QCOMPARE(view->tree()->currentItem()->text(2), QStringLiteral("int16"));
    QCOMPARE(view->values()->rowCount(), 3);
    QCOMPARE(table_cell(view->values(), 2, 1), QStringLiteral("21"));
    QCOMPARE(view->drawing(), DataTreeView::Drawing::image);
    view->selectNode(node_named(view, QStringLiteral("temperature")));
    QCOMPARE(view->tree()->currentItem()->text(1), QStringLiteral("5"));
    QCOMPARE(table_cell(view->values(), 2, 0), QStringLiteral("14.25"));
    QCOMPARE(view->drawing(), DataTreeView::Drawing::plot);
    QVERIFY2(view->details()->text().contains(QStringLiteral("units = degC")), qPrintable(view->details()->text()));
    QVERIFY(view->details()->text().contains(QStringLiteral("scale = 0.5")));
    view->selectNode(node_named(view, QStringLiteral("/")));
    QVERIFY(view->details()->text().contains(QStringLiteral("title = field study")));
    view->selectNode(node_named(view, QStringLiteral("alias")));
    QVERIFY(view->details()->text().contains(QStringLiteral("soft link, not followed")));
  }

  void netcdf_tree_data() {
    QTest::addColumn<bool>("netcdf4");
    QTest::addColumn<QStringList>("names");
    // Variables come in the order they were defined, with the group after them. Dimensions are no
    // nodes of their own, so y and x are absent.
    QTest::addRow("netCDF-4") << true << QStringList{"/", "time", "field", "extra", "counts"};
    QTest::addRow("classic") << false << QStringList{"/", "time", "field"};
  }

  void netcdf_tree() {
    QFETCH(bool, netcdf4);
    QFETCH(QStringList, names);
    const QString path = dir_.filePath(QStringLiteral("study.nc"));
    write_netcdf(path, netcdf4);
    DataPreview preview;
    show(preview, path);
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::data_tree_page));
    QVERIFY2(
        preview.header()->text().contains(netcdf4 ? QStringLiteral("NetCDF-4") : QStringLiteral("NetCDF (classic)")),
        qPrintable(preview.header()->text()));
    DataTreeView* view = preview.dataTree();
    QCOMPARE(tree_names(view->tree()), names);
    // The first variable is selected on loading, so its values and attributes can be checked
    // without selectNode.
    QCOMPARE(view->tree()->currentItem()->text(0), QStringLiteral("time"));
    QCOMPARE(table_cell(view->values(), 3, 0), QStringLiteral("3.5"));
    QVERIFY2(view->details()->text().contains(QStringLiteral("units = days since 2020-01-01")),
             qPrintable(view->details()->text()));
    QVERIFY(view->details()->text().contains(QStringLiteral("dimensions = (time)")));
    view->selectNode(node_named(view, QStringLiteral("field")));
    QCOMPARE(view->tree()->currentItem()->text(1), QStringLiteral("2 x 3"));
    QCOMPARE(view->tree()->currentItem()->text(2), QStringLiteral("float"));
    QCOMPARE(table_cell(view->values(), 1, 2), QStringLiteral("6.5"));
    if (netcdf4) {
      view->selectNode(node_named(view, QStringLiteral("counts")));
      QCOMPARE(table_cell(view->values(), 0, 0), QStringLiteral("7"));
    }
  }

  // Cut short or not the format at all: a sentence naming the file, never a crash.
  void hostile_library_files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");  // 0 HDF5, 1 netCDF-4, 2 classic NetCDF, 3 garbage
    // A negative number divides the size, so -2 keeps half; a positive one is the count of bytes
    // to keep. Garbage rows ignore it.
    QTest::addColumn<qint64>("keep");
    QTest::addRow("HDF5 cut in half") << "cut.h5" << 0 << qint64(-2);
    QTest::addRow("HDF5 header only") << "head.h5" << 0 << qint64(100);
    QTest::addRow("netCDF-4 cut in half") << "cut4.nc" << 1 << qint64(-2);
    QTest::addRow("classic NetCDF header only") << "head.nc" << 2 << qint64(40);
    QTest::addRow("garbage .h5") << "garbage.h5" << 3 << qint64(0);
    QTest::addRow("garbage .nc") << "garbage.nc" << 3 << qint64(0);
  }

  void hostile_library_files() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(qint64, keep);
    const QString path = dir_.filePath(name);
    if (kind == 0) write_hdf5(path);
    if (kind == 1 || kind == 2) write_netcdf(path, kind == 1);
    if (kind == 3) write(name, QByteArray(4096, 'g'));
    if (kind != 3) {
      QFile file(path);
      // ReadWrite keeps the contents, whereas opening for writing alone would empty the file
      // before it is cut.
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.resize(keep < 0 ? file.size() / -keep : keep));
    }
    DataPreview preview;
    show(preview, path);
    // How much the library can still read from a damaged file is left open, so both outcomes pass:
    // a notice with the path, or a tree with at least one node.
    if (preview.pages()->currentIndex() == int(DataPreview::notice_page)) {
      QVERIFY2(preview.notice()->text().contains(path), qPrintable(preview.notice()->text()));
    } else {
      // What could be read is listed; values that could not be read say so.
      QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::data_tree_page));
      QVERIFY(preview.dataTree()->tree()->topLevelItemCount() > 0);
    }
  }

  // Three pages of different sizes and greys; the slider decodes each in turn.
  void tiff_pages() {
    if (!QImageReader::supportedImageFormats().contains("tiff")) QSKIP("no TIFF plugin (qt6-image-formats-plugins)");
    const QString path = dir_.filePath(QStringLiteral("stack.tif"));
    write(QStringLiteral("stack.tif"), grey_tiff({{40, 30, 50}, {20, 20, 150}, {10, 50, 250}}));
    // Confirms first that Qt itself finds three pages in the handmade file, so a later failure
    // points to the preview and not to grey_tiff.
    QImageReader check(path, "tiff");
    QCOMPARE(check.imageCount(), 3);
    DataPreview preview;
    show(preview, path);
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::image_pages_page));
    QVERIFY2(preview.header()->text().contains(QStringLiteral("TIFF, 3 pages")), qPrintable(preview.header()->text()));
    ImagePagesView* pages = preview.imagePages();
    // The slider counts from 0 and the caption from 1: value 2 is "3 of 3".
    QCOMPARE(pages->slider()->maximum(), 2);
    QCOMPARE(pages->image()->imageSize(), QSize(40, 30));
    QCOMPARE(pages->caption()->text(), QStringLiteral("1 of 3, 40 x 30"));
    pages->slider()->setValue(2);
    QTRY_VERIFY_WITH_TIMEOUT(!pages->loading(), generous_ms);
    QCOMPARE(pages->page(), 2);
    QCOMPARE(pages->image()->imageSize(), QSize(10, 50));
    QCOMPARE(pages->caption()->text(), QStringLiteral("3 of 3, 10 x 50"));
    // The file replaced by a folder between pages: said, not opened.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
    // The path now names a folder, so asking for another page has to notice that what it opened
    // before is gone.
    QVERIFY(QDir().mkpath(path));
    pages->setPage(1);
    QTRY_VERIFY_WITH_TIMEOUT(!pages->loading(), generous_ms);
    QVERIFY2(pages->caption()->text().contains(QStringLiteral("no regular file")),
             qPrintable(pages->caption()->text()));
  }

  void hostile_tiff() {
    if (!QImageReader::supportedImageFormats().contains("tiff")) QSKIP("no TIFF plugin (qt6-image-formats-plugins)");
    // The offset of the first directory becomes 0xffffffff, far beyond the 64 bytes of the file,
    // so the header looks like a TIFF but no page can be reached.
    const QString path = write(QStringLiteral("broken.tif"), QByteArray("II*\0", 4) + QByteArray(60, '\xff'));
    DataPreview preview;
    show(preview, path);
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::notice_page));
    QVERIFY2(preview.notice()->text().contains(path), qPrintable(preview.notice()->text()));
  }

  // A tree of more nodes than the limit lists the first and counts the rest.
  void nodes_bounded_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left_out");
    // Five members with a limit of three leave two.
    QTest::addRow("npz") << "many.npz" << 2;
    // The group not listed counts as one: what is inside it is never read.
    QTest::addRow("HDF5") << "many.h5" << 1;
  }

  void nodes_bounded() {
    QFETCH(QString, name);
    QFETCH(int, left_out);
    const QString path = dir_.filePath(name);
    if (name.endsWith(QStringLiteral(".h5"))) {
      write_hdf5(path);  // /, alias, image, site, temperature
    } else {
      const QByteArray a = npy("<f8", "(1,)", raw<double>({1}));
      write(name, zip({{"a.npy", a, 0}, {"b.npy", a, 0}, {"c.npy", a, 0}, {"d.npy", a, 0}, {"e.npy", a, 0}}));
    }
    PreviewLimits limits;
    // Of the five HDF5 nodes /, alias and image fit; site is left out, and temperature inside it
    // is never counted.
    limits.data.nodes = 3;
    DataPreview preview(nullptr, limits);
    show(preview, path);
    QVERIFY2(preview.header()->text().contains(QStringLiteral("%1 not listed").arg(left_out)),
             qPrintable(preview.header()->text()));
    const QStringList names = tree_names(preview.dataTree()->tree());
    // Three nodes plus the closing row that gives the number left out.
    QCOMPARE(names.size(), 4);
    QCOMPARE(names.back(), QStringLiteral("\u2026 and %1 more").arg(left_out));
  }

  // The ending alone would pick the NumPy reader, so this checks that a folder is refused with a
  // sentence of its own.
  void not_a_regular_file() {
    const QString folder = dir_.filePath(QStringLiteral("folder.npy"));
    QVERIFY(QDir().mkpath(folder));
    DataPreview preview;
    show(preview, folder);
    QVERIFY2(preview.notice()->text().contains(QStringLiteral("not a regular file")),
             qPrintable(preview.notice()->text()));
  }
};

// Creates the QApplication that the widgets need, then runs the slots. The .moc include has to
// follow the class, because a Q_OBJECT class in a .cpp file gets its meta-object code from there.
QTEST_MAIN(ResearchFormatsTest)
#include "research_formats_test.moc"
