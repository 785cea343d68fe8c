#pragma once
// A script's output from a run's log folder, read-only. A large log shows its
// first and last part with what was left out between them; the title gives
// the file's size.
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace dorv::desktop {

// The text shown for a log: all of it up to `part` bytes twice, else the
// first and last `part` bytes around a line saying how much is left out.
// `size` is the file's whole size.
QString log_excerpt(const QByteArray& head, const QByteArray& tail, qint64 size, qint64 part);

class LogViewer : public QDialog {
  Q_OBJECT

 public:
  static constexpr qint64 default_part = 256 * 1024;

  explicit LogViewer(const QString& path, QWidget* parent = nullptr, qint64 part = default_part);

  QString path() const { return path_; }
  QPlainTextEdit* text() const { return text_; }
  QLabel* header() const { return header_; }

 private:
  QString path_;
  QLabel* header_;
  QPlainTextEdit* text_;
};

// A viewer of its own for `path`, shown and deleted when closed.
LogViewer* open_log_viewer(const QString& path, QWidget* parent);

// "812 bytes", "1.4 MB".
QString size_text(qint64 bytes);

}  // namespace dorv::desktop
