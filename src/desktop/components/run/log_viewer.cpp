/*
 * Reads a log file once, when the viewer is built, and shows it as plain text under a header with
 * path and size. A file of more than two parts is read only at its two ends, and log_excerpt()
 * joins them around a line giving the size left out. Later writes to the file do not appear in an
 * open viewer.
 */
#include "desktop/components/run/log_viewer.hpp"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dorv::desktop {

QString size_text(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 byte%2").arg(bytes).arg(bytes == 1 ? "" : "s");
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = bytes / 1024.0;
  int unit = 0;
  // The limit of 3 keeps the index inside the table, so very large sizes stay in TB. For example,
  // 1536 bytes give "1.5 KB".
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString log_excerpt(const QByteArray& head, const QByteArray& tail, qint64 size, qint64 part) {
  // The bytes are joined before decoding, so a character split between head and tail still comes
  // out whole.
  if (size <= 2 * part) return QString::fromUtf8(head + tail);
  // With the default part, a log of 614400 bytes leaves out 614400 - 524288 = 90112 bytes, shown
  // as "88.0 KB".
  return QString::fromUtf8(head) + QStringLiteral("\n\n[... %1 not shown ...]\n\n").arg(size_text(size - 2 * part)) +
         QString::fromUtf8(tail);
}

LogViewer::LogViewer(const QString& path, QWidget* parent, qint64 part)
    : QDialog(parent), path_(path), header_(new QLabel(this)), text_(new QPlainTextEdit(this)) {
  setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" - Log"));
  auto* layout = new QVBoxLayout(this);
  header_->setTextFormat(Qt::PlainText);
  header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  header_->setWordWrap(true);
  layout->addWidget(header_);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(text_);
  resize(760, 520);

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // The viewer still opens, with the reason in the header and an empty text box.
    header_->setText(path + QStringLiteral("\nCannot read the log: ") + file.errorString());
    return;
  }
  const qint64 size = file.size();
  QByteArray head = file.read(size <= 2 * part ? size : part);
  QByteArray tail;
  if (size > 2 * part) {
    file.seek(size - part);
    tail = file.read(part);
  } else {
    // Picks up whatever is left after the first read, such as lines written since the size was
    // taken.
    tail = file.readAll();
  }
  header_->setText(path + QStringLiteral("\n") + size_text(size) +
                   (size > 2 * part ? QStringLiteral(", first and last %1 shown").arg(size_text(part)) : QString()));
  text_->setPlainText(log_excerpt(head, tail, size, part));
}

LogViewer* open_log_viewer(const QString& path, QWidget* parent) {
  auto* viewer = new LogViewer(path, parent);
  // The viewer deletes itself on close, so callers must not keep the returned pointer beyond that.
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->setWindowFlag(Qt::Window);
  viewer->show();
  return viewer;
}

}  // namespace dorv::desktop
