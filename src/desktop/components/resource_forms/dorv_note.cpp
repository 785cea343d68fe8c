/*
 * Shows one note and turns it into JSON and back, with the created time kept to the microsecond.
 * Loading parses the time before it touches the title, time or content, and reading builds the
 * object from the stored title and time and the text box. Both directions of the time text share
 * one format for whole seconds and treat the fraction apart, in local time.
 */
#include "desktop/components/resource_forms/dorv_note.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

namespace {

// Used for writing and for parsing, so a change here alters which stored texts can be read.
const QString seconds_format = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Splits a time into whole seconds and 0 to 999999 microseconds. Division rounds toward zero, so a
// time before 1970 needs a correction: -1 microsecond first gives 0 and -1, then becomes second -1
// with 999999 microseconds.
std::pair<qint64, qint64> splitMicros(DorvNote::TimePoint time) {
  using namespace std::chrono;
  const qint64 micros = duration_cast<microseconds>(time.time_since_epoch()).count();
  qint64 seconds = micros / 1000000;
  qint64 rest = micros % 1000000;
  if (rest < 0) {
    rest += 1000000;
    seconds -= 1;
  }
  return {seconds, rest};
}

// The label's form of the time, which drops the microseconds; value() uses createdText() and keeps
// them.
QString seconds_text(DorvNote::TimePoint time) {
  return QDateTime::fromSecsSinceEpoch(splitMicros(time).first).toString(seconds_format);
}

// Now, to the microsecond the value's text keeps, so it reads back equal.
DorvNote::TimePoint now() {
  using namespace std::chrono;
  return time_point_cast<microseconds>(system_clock::now());
}

}  // namespace

DorvNote::DorvNote(QWidget* parent) : FormWidget(parent), created_(now()) {
  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  title_label_ = new QLabel;
  // Titles are shown literally, even when they contain something that looks like markup.
  title_label_->setTextFormat(Qt::PlainText);
  setCssClass(title_label_, QStringLiteral("bold"));
  created_label_ = new QLabel;
  header->addWidget(title_label_);
  header->addWidget(created_label_);
  header->addStretch();
  layout->addLayout(header);
  content_ = new QTextEdit;
  // Only plain text is saved, so pasted formatting is not taken in.
  content_->setAcceptRichText(false);
  layout->addWidget(content_);
  addCtrl(QStringLiteral("content"), content_);
}

QString DorvNote::createdText(TimePoint created) {
  const auto [seconds, micros] = splitMicros(created);
  QString text = QDateTime::fromSecsSinceEpoch(seconds).toString(seconds_format);
  // Padded on the left to six digits: 5000 microseconds become ".005000".
  if (micros != 0) text += QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
  return text;
}

DorvNote::TimePoint DorvNote::parseCreated(const QString& text) {
  // Checks only the shape, with a space or a T between date and time and up to six fraction
  // digits. A text such as 2024-13-40 10:00:00 passes here and is turned down by isValid() below.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^\s*(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}:\d{2})(?:\.(\d{1,6}))?\s*$)"));
  const auto match = pattern.match(text);
  const QDateTime local =
      match.hasMatch() ? QDateTime::fromString(match.captured(1) + QLatin1Char(' ') + match.captured(2), seconds_format)
                       : QDateTime();
  if (!local.isValid()) {
    throw core::ValueError("Note created time '" + text.toStdString() +
                           "' is not a date and time (YYYY-MM-DD HH:MM:SS).");
  }
  // The fraction is padded on the right, since its digits count from the decimal point: ".5"
  // becomes "500000", which is half a second.
  const qint64 micros =
      match.captured(3).isEmpty() ? 0 : match.captured(3).leftJustified(6, QLatin1Char('0')).toLongLong();
  return TimePoint(std::chrono::seconds(local.toSecsSinceEpoch()) + std::chrono::microseconds(micros));
}

void DorvNote::setTitle(const QString& title) {
  title_ = title;
  title_label_->setText(title);
}

void DorvNote::setCreated(TimePoint created) {
  created_ = created;
  created_label_->setText(QStringLiteral("(%1)").arg(seconds_text(created)));
}

core::Json DorvNote::value() const {
  core::Json value = core::Json::object();
  value["title"] = title_.trimmed().toStdString();
  value["created"] = createdText(created_).toStdString();
  value["content"] = content_->toPlainText().toStdString();
  return value;
}

void DorvNote::setValue(const core::Json& value) {
  if (!value.is_object()) throw core::TypeError("A note must be a JSON object.");
  // The time is read first so a bad one changes nothing.
  const core::Json created = value.value("created", core::Json());
  // Stays in use when the created time is missing or null; another type that is not a text throws.
  TimePoint when = now();
  if (created.is_string()) {
    when = parseCreated(QString::fromStdString(created.get<std::string>()));
  } else if (!created.is_null()) {
    throw core::TypeError("Note created time must be a text, not " + created.dump() + ".");
  }
  const core::Json title = value.value("title", core::Json());
  setTitle(title.is_string() ? QString::fromStdString(title.get<std::string>()) : QString());
  setCreated(when);
  // Missing content keeps what is in the box, but content that is present and not a text empties
  // it.
  if (value.contains("content")) {
    const core::Json& content = value["content"];
    content_->setPlainText(content.is_string() ? QString::fromStdString(content.get<std::string>()) : QString());
  }
}

}  // namespace dorv::desktop
