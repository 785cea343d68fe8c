#pragma once
// What a research data file's preview shows: a tree of groups and arrays
// (a NumPy file, an HDF5 or NetCDF file), each array with its shape, type,
// attributes and first values, or the pages of a multi-page image. Read on
// a worker thread and bounded there (DataLimits); no widgets.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

namespace dorv::desktop {

struct DataLimits {
  int values = 2000;           // first values read of one array
  int table_rows = 200;        // rows of a 2-D array's shown block
  int table_columns = 50;      // columns of it
  int image_side = 512;        // a 2-D array drawn as an image: its top-left block at most this
  int nodes = 2000;            // groups, arrays and variables of a tree
  int read_arrays = 64;        // arrays whose values are read; the others show their shape only
  int attributes = 50;         // attributes of one node
  int attribute_values = 16;   // values of one attribute
  int depth = 32;              // groups within groups
  qint64 byte_cap = 16 << 20;  // bytes of values read from one file
  int max_pages = 100000;      // pages counted of a multi-page image
  int page_side = 2048;        // a page is decoded scaled down to this
};

// One array's first values: a flat list (`columns` 0) or the top-left block
// of a 2-D array (`columns` wide), numbers or texts.
struct DataValues {
  std::vector<double> numbers;
  QStringList texts;
  int columns = 0;
  bool all = false;  // every value of the array is here
  QString note;      // why no values are shown
  QImage image;      // a 2-D numeric array, grey from its smallest to its largest value
  QSize image_of;    // the array's own rows and columns when the image shows a block
};

struct DataNode {
  enum class Kind { group, array };
  int parent = -1;  // place in DataContent::nodes, -1 at the top
  Kind kind = Kind::array;
  QString name;
  QString type;               // "float64", "int32 (big-endian)", "string"
  std::vector<qint64> shape;  // empty for a scalar or a group
  bool shape_known = true;    // false for a member that could not be read
  QStringList attributes;     // "name = value"
  int values = -1;            // place in DataContent::values, -1 when not read
};

struct DataContent {
  enum class Form { tree, pages };
  Form form = Form::tree;
  QString format;  // "NumPy array", "HDF5", ...
  std::vector<DataNode> nodes;
  std::vector<DataValues> values;
  qsizetype left_out = 0;  // nodes not listed
  qint64 bytes_read = 0;   // of values, within DataLimits::byte_cap
  QString remark;          // what was left out, in words
  // Pages: how many, and the first one decoded.
  int page_count = 0;
  bool pages_counted = true;  // false when more than max_pages
  QImage page;
  QSize page_size;
};

// "3 x 4", "scalar".
QString shape_text(const std::vector<qint64>& shape);

}  // namespace dorv::desktop

namespace dorv::desktop {

// A grey picture of a rows x columns block of numbers (row by row), from the
// smallest (black) to the largest (white); NaN and infinities are red.
QImage grey_image(const std::vector<double>& numbers, int rows, int columns);

}  // namespace dorv::desktop

namespace dorv::desktop {

// Sets `values` from the top-left `block_rows` x `block_columns` numbers (row
// by row) of a `rows` x `columns` array: the shown table, cut to the limits,
// and the picture of the whole block.
void set_numeric_block(DataValues& values, const std::vector<double>& block, qint64 block_rows, qint64 block_columns,
                       qint64 rows, qint64 columns, const DataLimits& limits);

// The rows (or columns) of a 2-D array read for its table and picture.
qint64 block_side(qint64 n, int table, const DataLimits& limits);

// Takes the bytes of `points` values (8 each) from what the preview may read,
// before they are read. False when there is nothing to read: an empty array
// (`values.all` set) or a preview that has read enough (`values.note` says so).
bool claim_values(qint64 total, qint64 points, DataValues& values, DataContent& content, const DataLimits& limits);

// What a library opens to read the same file as `handle` (an open
// descriptor, or -1): on Linux its place in /proc, so a file swapped in
// after it was checked is never the one read.
QByteArray same_file(int handle, const QString& path);

// HDF5 and NetCDF (which reads through HDF5) keep global state: one reader at a time.
std::mutex& data_library_mutex();

}  // namespace dorv::desktop
