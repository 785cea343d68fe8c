#pragma once
// What a data file's preview shows, read with a byte cap so that a huge file
// gives its first part at once: a table for CSV/TSV (the first rows, each
// column's type guessed), an image, a JSON document, text or Markdown, or a
// sentence saying why nothing can be shown. No widgets: it is read on a
// worker thread, and made ready there to be shown at once: every part is
// bounded (rows, columns, tree rows, lines and their length, image size),
// JSON comes as tree rows, an SVG as a rendered image and text as a laid
// out document.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "desktop/lib/preview_formats/data_content.hpp"

class QJsonDocument;
class QTextDocument;

namespace dorv::desktop {

enum class ColumnType { empty, integer, number, date, text };

// "integer", "number", "date", "text", "empty".
QString column_type_name(ColumnType type);

struct PreviewTable {
  QStringList header;
  std::vector<QStringList> rows;
  std::vector<ColumnType> types;
  bool truncated = false;  // more rows (or bytes) than were read
  qsizetype columns = 0;   // the widest row's columns when more than are kept
};

// A JSON document as the rows of its tree, read off the window's thread so
// that the tree only makes one item per row: nodes in document order, each
// naming its parent's place in `nodes` (-1 for the document's own children).
// A row whose key is empty and whose value says "... and N more" stands for
// what was left out.
struct PreviewJson {
  struct Node {
    int parent = -1;
    QString key;
    QString value;
  };
  QString top;  // the document's own value: "{3}" or "[4000000]"
  std::vector<Node> nodes;
  qsizetype left_out = 0;  // values not shown, nested ones included
};

struct PreviewContent {
  enum class Kind { none, table, image, svg, json, text, markdown, data };
  Kind kind = Kind::none;
  QString path;
  qint64 size = 0;  // the file's whole size
  QString notice;   // for none: why nothing is shown
  PreviewTable table;
  QImage image;        // raster images decoded, SVG rendered; at most `max_image_side` on a side
  QSize natural_size;  // the image's own size
  PreviewJson json;
  // Text and Markdown: at most the byte cap, lines cut at `max_line`.
  QString text;
  qsizetype cut_lines = 0;  // lines cut at `max_line`
  // What the window shows the text in, laid out by the reader: a plain-text
  // document for text, a rich one for Markdown. It belongs to the window's
  // thread once handed over.
  std::shared_ptr<QTextDocument> document;
  bool truncated = false;  // text or table cut at the byte cap
  QString remark;          // why a JSON or Markdown file shows as text
  // A research data file (NumPy, HDF5, NetCDF, a multi-page TIFF).
  std::shared_ptr<const DataContent> data;
};

struct PreviewLimits {
  qint64 byte_cap = 1024 * 1024;        // read at most this much of a table or text
  int max_rows = 200;                   // rows of a table
  qint64 json_cap = 8 * 1024 * 1024;    // a larger JSON file shows as text
  qint64 image_cap = 64 * 1024 * 1024;  // a larger image is not decoded
  int max_image_side = 2048;            // an image shown is scaled down to this
  int json_nodes = 2000;                // rows of a JSON tree
  int json_children = 200;              // rows under one object or array
  int max_line = 4000;                  // characters of a text line, a cell, a JSON value
  qint64 markdown_cap = 256 * 1024;     // Markdown shown formatted; a longer one shows as text
  int markdown_cells = 600;             // cells of its tables, formatted
  int max_columns = 200;                // columns of a table
  int max_lines = 20000;                // lines of a text
  DataLimits data;                      // research data files
};

// Reads the preview of `path`; never throws. Opens nothing but a regular
// file, without waiting (a named pipe says so instead of blocking).
PreviewContent read_preview(const QString& path, const PreviewLimits& limits = {});

// Splits delimited text into rows (quotes as in RFC 4180); a last line
// without its line break is dropped when `cut` (it may be incomplete).
std::vector<QStringList> split_delimited(const QString& text, QChar delimiter, bool cut);

// The type a column's values share: integers, numbers, ISO dates, or text.
ColumnType guess_column_type(const std::vector<QStringList>& rows, int column);

// `text` with every line longer than `max_line` characters cut there and
// marked; `cut` counts the lines cut.
QString cut_long_lines(const QString& text, int max_line, qsizetype* cut = nullptr);

// The tree rows of a JSON document (see PreviewJson).
PreviewJson json_rows(const QJsonDocument& document, const PreviewLimits& limits);

// Whether the bytes look like binary data (a NUL byte, or not UTF-8 text).
bool looks_binary(const QByteArray& bytes);

}  // namespace dorv::desktop
