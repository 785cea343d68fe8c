#include "desktop/lib/preview_content.hpp"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "desktop/lib/preview_formats/format_readers.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

QString cut_text(const QString& text, int max) {
  if (text.size() <= max) return text;
  return text.left(max) + QStringLiteral("\u2026");
}

#ifndef _WIN32
// What a file that is no regular file is, in words.
QString what_is(mode_t mode) {
  if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  return QStringLiteral("no regular file");
}
#endif

QString not_regular(const QString& path, const QString& what) {
  return QStringLiteral("The data file %1 is %2, not a regular file: not shown.").arg(path, what);
}

// Opens `path` for reading if it is a regular file; otherwise (or when it
// cannot be opened) says why. Never waits: a named pipe or a device is found
// out before it is opened, and the open itself does not block, in case
// the file was swapped in between (the open descriptor is checked again).
QString open_regular(const QString& path, QFile& file) {
#ifndef _WIN32
  const QByteArray native = QFile::encodeName(path);
  struct stat before {};
  if (::stat(native.constData(), &before) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return QStringLiteral("The data file does not exist: ") + path;
    return QStringLiteral("Cannot read the data file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (!S_ISREG(before.st_mode)) return not_regular(path, what_is(before.st_mode));
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return QStringLiteral("Cannot read the data file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    const QString what = what_is(opened.st_mode);
    ::close(fd);
    return not_regular(path, what);
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return QStringLiteral("Cannot read the data file %1: %2").arg(path, file.errorString());
  }
  return {};
#else
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("The data file does not exist: ") + path;
  if (info.isDir()) return not_regular(path, QStringLiteral("a folder"));
  if (!info.isFile()) return not_regular(path, QStringLiteral("no regular file"));
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return QStringLiteral("Cannot read the data file %1: %2").arg(path, file.errorString());
  }
  return {};
#endif
}

// The shown document belongs to the window's thread, where it is used.
void hand_to_window(QTextDocument& document) {
  if (QCoreApplication::instance() != nullptr) document.moveToThread(QCoreApplication::instance()->thread());
}

// The longest paragraph of `document`: laying one out is what takes time.
int longest_block(const QTextDocument& document) {
  int longest = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    longest = std::max(longest, block.length());
  }
  return longest;
}

// Text as shown: at most `max_lines` lines, each cut at `max_line`, laid in
// a plain-text document.
void set_text(PreviewContent& content, QString text, const PreviewLimits& limits) {
  qsizetype end = -1;
  for (int line = 0; line < limits.max_lines; ++line) {
    end = text.indexOf('\n', end + 1);
    if (end < 0) break;
  }
  if (end >= 0 && end + 1 < text.size()) {
    text.truncate(end + 1);
    content.truncated = true;
  }
  content.text = cut_long_lines(text, limits.max_line, &content.cut_lines);
  auto document = std::make_shared<QTextDocument>();
  document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
  document->setPlainText(content.text);
  hand_to_window(*document);
  content.document = std::move(document);
  content.kind = PreviewContent::Kind::text;
}

// A document that fetches no image it names: one may be a pipe, a device or
// huge, and it would be read on the window's thread while laid out.
class UnlinkedDocument : public QTextDocument {
 protected:
  QVariant loadResource(int, const QUrl&) override {
    QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
  }
};

// The cells of the tables in `frame`: a table is laid out whole, at once.
qsizetype table_cells(const QTextFrame* frame) {
  qsizetype cells = 0;
  for (const QTextFrame* child : frame->childFrames()) {
    if (const auto* table = qobject_cast<const QTextTable*>(child))
      cells += qsizetype(table->rows()) * table->columns();
    cells += table_cells(child);
  }
  return cells;
}

// Markdown formatted when it is short, its tables small and no paragraph
// too long to lay out at once; otherwise as text. Reading many table rows
// takes long already, so lines that may be rows are counted first.
void set_markdown(PreviewContent& content, const QString& text, const PreviewLimits& limits) {
  if (text.size() <= limits.markdown_cap && text.count(u'|') <= 4 * limits.markdown_cells) {
    auto document = std::make_shared<UnlinkedDocument>();
    document->setMarkdown(text);
    if (longest_block(*document) <= limits.max_line && table_cells(document->rootFrame()) <= limits.markdown_cells) {
      content.text = text;
      hand_to_window(*document);
      content.document = std::move(document);
      content.kind = PreviewContent::Kind::markdown;
      return;
    }
  }
  content.remark = QStringLiteral("shown as text: too large to format");
  set_text(content, text, limits);
}

// Rendered once, here: the window only draws the picture.
PreviewContent render_svg(PreviewContent content, const QByteArray& data, const PreviewLimits& limits) {
  QSvgRenderer renderer(data);
  if (!renderer.isValid()) return notice(content, QStringLiteral("Cannot read the SVG image %1.").arg(content.path));
  content.natural_size = renderer.defaultSize();
  if (content.natural_size.isEmpty())
    return notice(content, QStringLiteral("The SVG image %1 has no size.").arg(content.path));
  QSize side = content.natural_size;
  if (side.width() > limits.max_image_side || side.height() > limits.max_image_side) {
    side = side.scaled(limits.max_image_side, limits.max_image_side, Qt::KeepAspectRatio);
  }
  content.image = QImage(side.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
  content.image.fill(Qt::transparent);
  QPainter painter(&content.image);
  renderer.render(&painter);
  painter.end();
  content.kind = PreviewContent::Kind::svg;
  return content;
}

QString json_scalar(const QJsonValue& value, int max_line) {
  if (value.isString()) return cut_text('"' + value.toString() + '"', max_line);
  if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.isNull()) return QStringLiteral("null");
  return QString::number(value.toDouble(), 'g', 15);
}

QString json_count(const QJsonValue& value) {
  if (value.isObject()) return QStringLiteral("{%1}").arg(value.toObject().size());
  return QStringLiteral("[%1]").arg(value.toArray().size());
}

// Adds the children of `value` under the row `parent`, within the budget.
void add_json_rows(const QJsonValue& value, int parent, const PreviewLimits& limits, PreviewJson& json, int& budget) {
  const bool object = value.isObject();
  const QJsonObject members = object ? value.toObject() : QJsonObject();
  const QJsonArray items = object ? QJsonArray() : value.toArray();
  const qsizetype count = object ? members.size() : items.size();
  auto member = members.begin();
  qsizetype shown = 0;
  for (; shown < count && shown < limits.json_children && budget > 0; ++shown) {
    QString key;
    QJsonValue child;
    if (object) {
      key = cut_text(member.key(), limits.max_line);
      child = member.value();
      ++member;
    } else {
      key = QString::number(shown);
      child = items[shown];
    }
    --budget;
    const bool nested = child.isObject() || child.isArray();
    json.nodes.push_back({parent, key, nested ? json_count(child) : json_scalar(child, limits.max_line)});
    if (nested) add_json_rows(child, int(json.nodes.size()) - 1, limits, json, budget);
  }
  if (shown < count) {
    json.nodes.push_back({parent, QString(), QStringLiteral("\u2026 and %1 more").arg(count - shown)});
    json.left_out += count - shown;
  }
}

}  // namespace

QString cut_long_lines(const QString& text, int max_line, qsizetype* cut) {
  if (cut != nullptr) *cut = 0;
  QString out;
  qsizetype start = 0;
  bool any = false;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    if (end - start > max_line) {
      if (!any) {
        out.reserve(text.size());
        out += QStringView(text).left(start);
        any = true;
      }
      out += QStringView(text).mid(start, max_line);
      out += QStringLiteral(" \u2026 (%1 more characters on this line)").arg(end - start - max_line);
      if (cut != nullptr) ++*cut;
    } else if (any) {
      out += QStringView(text).mid(start, end - start);
    }
    if (end < text.size() && any) out += '\n';
    start = end + 1;
  }
  return any ? out : text;
}

PreviewJson json_rows(const QJsonDocument& document, const PreviewLimits& limits) {
  PreviewJson json;
  const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
  json.top = json_count(value);
  int budget = limits.json_nodes;
  add_json_rows(value, -1, limits, json, budget);
  return json;
}

PreviewContent read_preview(const QString& path, const PreviewLimits& limits) {
  PreviewContent content;
  content.path = path;
  const QFileInfo info(path);
  QFile file;
  if (const QString problem = open_regular(path, file); !problem.isEmpty()) return notice(content, problem);
  content.size = file.size();
  const QString suffix = info.suffix().toLower();

  if (is_data_format(suffix)) {
    auto data = std::make_shared<DataContent>();
    if (const QString problem = read_data_format(suffix, file, path, limits.data, *data); !problem.isEmpty()) {
      return notice(content, problem);
    }
    content.data = std::move(data);
    content.kind = PreviewContent::Kind::data;
    return content;
  }

  if (suffix == QStringLiteral("png") || suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg")) {
    if (content.size > limits.image_cap) return notice(content, QStringLiteral("The image is too large to preview."));
    QImageReader reader(&file);
    content.natural_size = reader.size();
    // Decoded no larger than it is shown: the window scales what it gets.
    const QSize side = content.natural_size;
    if (side.width() > limits.max_image_side || side.height() > limits.max_image_side) {
      reader.setScaledSize(side.scaled(limits.max_image_side, limits.max_image_side, Qt::KeepAspectRatio));
    }
    content.image = reader.read();
    if (content.image.isNull()) {
      return notice(content, QStringLiteral("Cannot read the image %1: %2").arg(path, reader.errorString()));
    }
    if (!content.natural_size.isValid()) content.natural_size = content.image.size();
    content.kind = PreviewContent::Kind::image;
    return content;
  }
  if (suffix == QStringLiteral("svg")) {
    if (content.size > limits.image_cap) return notice(content, QStringLiteral("The image is too large to preview."));
    return render_svg(content, file.readAll(), limits);
  }

  const bool whole_json = suffix == QStringLiteral("json") && content.size <= limits.json_cap;
  const bool table =
      suffix == QStringLiteral("csv") || suffix == QStringLiteral("tsv") || suffix == QStringLiteral("tab");
  QByteArray bytes;
  if (table) {
    // Only as far as the rows shown: the first block of a long file holds them.
    qsizetype lines = 0;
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

  bool text_cut = cut;
  if (whole_json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
      content.json = json_rows(document, limits);
      content.kind = PreviewContent::Kind::json;
      return content;
    }
    // Shown as text, so the user sees where it breaks; as any text, its first part only.
    content.remark = QStringLiteral("shown as text: %1 at character %2").arg(error.errorString()).arg(error.offset);
    if (bytes.size() > limits.byte_cap) {
      bytes.truncate(limits.byte_cap);
      text_cut = true;
    }
  }
  // Text cut at the cap may end inside a character: decode what is whole.
  QString text = QString::fromUtf8(bytes);
  if (text_cut && text.endsWith(QChar(QChar::ReplacementCharacter))) text.chop(1);
  if (table) {
    const QChar delimiter = suffix == QStringLiteral("csv") ? QChar(',') : QChar('\t');
    // Only as many lines as are shown: a cap of a megabyte still splits fast.
    qsizetype end = 0;
    for (int line = 0; line <= limits.max_rows && end >= 0; ++line) {
      end = text.indexOf('\n', end);
      if (end >= 0) ++end;
    }
    const bool more = end >= 0 && end < text.size();
    std::vector<QStringList> rows = split_delimited(end >= 0 ? text.left(end) : text, delimiter, end < 0 && cut);
    // Each cell and the number of columns bounded: a one-line file of a megabyte is one row.
    for (QStringList& row : rows) {
      if (row.size() > limits.max_columns) {
        content.table.columns = std::max(content.table.columns, row.size());
        row.resize(limits.max_columns);
      }
      for (QString& field : row) field = cut_text(field, limits.max_line);
    }
    if (!rows.empty()) {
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
  content.truncated = text_cut;
  if (suffix == QStringLiteral("md") || suffix == QStringLiteral("markdown")) {
    set_markdown(content, text, limits);
  } else {
    set_text(content, std::move(text), limits);
  }
  return content;
}

}  // namespace dorv::desktop
