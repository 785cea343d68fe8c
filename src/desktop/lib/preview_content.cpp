/*
 * Reads a data file into a PreviewContent whose kind tells which field holds the result.
 * read_preview() picks the route by file suffix: images and SVG return early, while tables, JSON
 * and text are read as bytes and pass looks_binary() first. Table text goes through
 * split_delimited(), and guess_column_type() then looks at each column of the header. Problems end
 * in notice(), which gives a sentence instead of content.
 */
#include "desktop/lib/preview_content.hpp"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <algorithm>

namespace dorv::desktop {

QString column_type_name(ColumnType type) {
  switch (type) {
    case ColumnType::integer: return QStringLiteral("integer");
    case ColumnType::number: return QStringLiteral("number");
    case ColumnType::date: return QStringLiteral("date");
    case ColumnType::text: return QStringLiteral("text");
    case ColumnType::empty: break;
  }
  return QStringLiteral("empty");
}

// Judges the first 64 KiB only. A NUL byte decides at once; otherwise more than four replacement
// characters that also exceed one percent of the text are needed. Ten in 500 characters count as
// binary (1000 > 500), ten in 2000 do not.
bool looks_binary(const QByteArray& bytes) {
  const QByteArray sample = bytes.left(64 * 1024);
  if (sample.contains('\0')) return true;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(sample);
  // A multi-byte character cut at the sample's end is no sign of binary data.
  qsizetype bad = text.count(QChar(QChar::ReplacementCharacter));
  return bad > 4 && bad * 100 > text.size();
}

// Walks the text once with a single state, inside or outside quotes. Inside them, delimiters and
// line breaks are ordinary characters, so one row may span several lines. The input a,"b,c" gives
// the two fields a and b,c.
std::vector<QStringList> split_delimited(const QString& text, QChar delimiter, bool cut) {
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  bool line_has_content = false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '"') {
        // A doubled quote stands for one quote character; the second is skipped so that it does
        // not close the field.
        if (i + 1 < n && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only at the field's start; in 5"x it is kept as a character.
    if (c == '"' && field.isEmpty()) {
      quoted = true;
      line_has_content = true;
    } else if (c == delimiter) {
      row << field;
      field.clear();
      line_has_content = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      // Blank lines give no row. The flag tells them from a line holding only "" or a delimiter,
      // whose fields are empty too.
      if (line_has_content || !field.isEmpty()) {
        row << field;
        rows.push_back(row);
      }
      row.clear();
      field.clear();
      line_has_content = false;
    } else {
      field += c;
      line_has_content = true;
    }
  }
  if (!cut && (line_has_content || !field.isEmpty())) {
    row << field;
    rows.push_back(row);
  }
  return rows;
}

// Starts with every type possible and strikes out those that a value contradicts. The values 1 and
// 2.5 leave number; 1 and 2024-01-05 leave none, so the column is text.
ColumnType guess_column_type(const std::vector<QStringList>& rows, int column) {
  bool any = false, integers = true, numbers = true, dates = true;
  for (const QStringList& row : rows) {
    // Rows may be shorter than the header; a missing cell says nothing about the type.
    if (column >= row.size()) continue;
    const QString value = row[column].trimmed();
    // Missing values do not count either, so a column of nothing but NA is empty.
    if (value.isEmpty() || value == QStringLiteral("NA") || value == QStringLiteral("NaN")) continue;
    any = true;
    bool ok = false;
    value.toLongLong(&ok);
    integers = integers && ok;
    value.toDouble(&ok);
    numbers = numbers && ok;
    // The size first: parsing a date out of every number is the costly part.
    dates = dates && value.size() >= 10 && QDate::fromString(value.left(10), Qt::ISODate).isValid();
    if (!integers && !numbers && !dates) return ColumnType::text;
  }
  if (!any) return ColumnType::empty;
  // Integers are asked about first because whole numbers pass the number test as well.
  if (integers) return ColumnType::integer;
  if (numbers) return ColumnType::number;
  return dates ? ColumnType::date : ColumnType::text;
}

namespace {

// What a table's file is read by, until its shown rows are in.
constexpr qint64 table_block = 64 * 1024;

// Works on a copy of the content, so the path, and the size if already known, stay in the result.
PreviewContent notice(PreviewContent content, const QString& text) {
  content.kind = PreviewContent::Kind::none;
  content.notice = text;
  return content;
}

}  // namespace

PreviewContent read_preview(const QString& path, const PreviewLimits& limits) {
  PreviewContent content;
  content.path = path;
  const QFileInfo info(path);
  if (!info.exists()) return notice(content, QStringLiteral("The data file does not exist: ") + path);
  if (info.isDir()) return notice(content, QStringLiteral("The data file is a folder: ") + path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return notice(content, QStringLiteral("Cannot read the data file %1: %2").arg(path, file.errorString()));
  }
  content.size = file.size();
  const QString suffix = info.suffix().toLower();

  if (suffix == QStringLiteral("png") || suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg")) {
    if (content.size > limits.image_cap) return notice(content, QStringLiteral("The image is too large to preview."));
    QImageReader reader(&file);
    content.image = reader.read();
    if (content.image.isNull()) {
      return notice(content, QStringLiteral("Cannot read the image %1: %2").arg(path, reader.errorString()));
    }
    content.kind = PreviewContent::Kind::image;
    return content;
  }
  if (suffix == QStringLiteral("svg")) {
    if (content.size > limits.image_cap) return notice(content, QStringLiteral("The image is too large to preview."));
    content.data = file.readAll();
    content.kind = PreviewContent::Kind::svg;
    return content;
  }

  // A JSON file above its cap is not parsed: it is read up to the byte cap and shown as text.
  const bool whole_json = suffix == QStringLiteral("json") && content.size <= limits.json_cap;
  const bool table =
      suffix == QStringLiteral("csv") || suffix == QStringLiteral("tsv") || suffix == QStringLiteral("tab");
  QByteArray bytes;
  if (table) {
    // Only as far as the rows shown: the first block of a long file holds them.
    qsizetype lines = 0;
    // Stops after max_rows + 1 line breaks, since the header takes a line too: with 200 rows, once
    // 201 breaks are in.
    while (bytes.size() < limits.byte_cap && lines <= limits.max_rows) {
      const QByteArray block = file.read(std::min<qint64>(table_block, limits.byte_cap - bytes.size()));
      if (block.isEmpty()) break;
      lines += block.count('\n');
      bytes += block;
    }
  } else {
    bytes = file.read(whole_json ? content.size : limits.byte_cap);
  }
  const bool cut = bytes.size() < content.size;
  if (looks_binary(bytes)) return notice(content, QStringLiteral("Binary data: no preview (%1).").arg(path));

  if (whole_json) {
    QJsonParseError error{};
    content.json = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
      content.kind = PreviewContent::Kind::json;
      return content;
    }
    // Shown as text, so the user sees where it breaks.
  }
  // Text cut at the cap may end inside a character: decode what is whole.
  QString text = QString::fromUtf8(bytes);
  if (cut && text.endsWith(QChar(QChar::ReplacementCharacter))) text.chop(1);
  if (table) {
    const QChar delimiter = suffix == QStringLiteral("csv") ? QChar(',') : QChar('\t');
    // Only as many lines as are shown: a cap of a megabyte still splits fast.
    qsizetype end = 0;
    // Moves end just past the last line to show, or to -1 when the text has fewer line breaks than
    // that.
    for (int line = 0; line <= limits.max_rows && end >= 0; ++line) {
      end = text.indexOf('\n', end);
      if (end >= 0) ++end;
    }
    const bool more = end >= 0 && end < text.size();
    // With end found, the text stops at a line break and its last row is whole. Only when the
    // breaks ran out in a cut file may the last line be partial and have to be dropped.
    std::vector<QStringList> rows = split_delimited(end >= 0 ? text.left(end) : text, delimiter, end < 0 && cut);
    if (!rows.empty()) {
      // The first row becomes the header and leaves the rows, so its titles do not affect the
      // guessed types.
      content.table.header = rows.front();
      rows.erase(rows.begin());
    }
    content.table.rows = std::move(rows);
    content.table.truncated = more || cut;
    for (int column = 0; column < content.table.header.size(); ++column) {
      content.table.types.push_back(guess_column_type(content.table.rows, column));
    }
    content.kind = PreviewContent::Kind::table;
    content.truncated = content.table.truncated;
    return content;
  }
  content.text = text;
  content.truncated = cut;
  content.kind = suffix == QStringLiteral("md") || suffix == QStringLiteral("markdown") ? PreviewContent::Kind::markdown
                                                                                        : PreviewContent::Kind::text;
  return content;
}

}  // namespace dorv::desktop
