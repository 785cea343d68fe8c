#pragma once
// What a data file's preview shows, read with a byte cap so that a huge file
// gives its first part at once: a table for CSV/TSV (the first rows, each
// column's type guessed), an image, a JSON document, text or Markdown, or a
// sentence saying why nothing can be shown. No widgets: it is read on a
// worker thread.
#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <vector>

namespace dorv::desktop {

enum class ColumnType { empty, integer, number, date, text };

// "integer", "number", "date", "text", "empty".
QString column_type_name(ColumnType type);

struct PreviewTable {
  QStringList header;
  std::vector<QStringList> rows;
  std::vector<ColumnType> types;
  bool truncated = false;  // more rows (or bytes) than were read
};

struct PreviewContent {
  enum class Kind { none, table, image, svg, json, text, markdown };
  Kind kind = Kind::none;
  QString path;
  qint64 size = 0;  // the file's whole size
  QString notice;   // for none: why nothing is shown
  PreviewTable table;
  QImage image;     // raster images, decoded
  QByteArray data;  // SVG source
  QJsonDocument json;
  QString text;
  bool truncated = false;  // text or table cut at the byte cap
};

struct PreviewLimits {
  qint64 byte_cap = 1024 * 1024;        // read at most this much of a table or text
  int max_rows = 200;                   // rows of a table
  qint64 json_cap = 8 * 1024 * 1024;    // a larger JSON file shows as text
  qint64 image_cap = 64 * 1024 * 1024;  // a larger image is not decoded
};

// Reads the preview of `path`; never throws.
PreviewContent read_preview(const QString& path, const PreviewLimits& limits = {});

// Splits delimited text into rows (quotes as in RFC 4180); a last line
// without its line break is dropped when `cut` (it may be incomplete).
std::vector<QStringList> split_delimited(const QString& text, QChar delimiter, bool cut);

// The type a column's values share: integers, numbers, ISO dates, or text.
ColumnType guess_column_type(const std::vector<QStringList>& rows, int column);

// Whether the bytes look like binary data (a NUL byte, or not UTF-8 text).
bool looks_binary(const QByteArray& bytes);

}  // namespace dorv::desktop
