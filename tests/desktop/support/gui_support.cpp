/*
 * Helpers that let GUI tests run without a person or the user's own files. Settings go to a
 * temporary store, modal dialogs are answered from a polling timer, and project files live in a
 * temporary folder. Dialog helpers return at once, so they are called before the code that opens
 * the dialog, and their timers then fire inside its event loop.
 */
#include "support/gui_support.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace dorv::desktop::testing {

SettingsScope::SettingsScope() {
  // A default-constructed QSettings finds its store from these names, the default format and the
  // paths, so all are set before tested code makes one.
  QCoreApplication::setOrganizationName(QStringLiteral("Dorv Data"));
  QCoreApplication::setApplicationName(QStringLiteral("Dorv Desktop"));
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
  // QSettings falls back to the system scope for keys the user scope lacks, so this is redirected
  // too, or the machine's values would show through.
  QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, dir_.path() + QStringLiteral("/system"));
}

// The body runs before dir_ is destroyed, so the folder still exists while the store is cleared.
SettingsScope::~SettingsScope() { QSettings().clear(); }

void whenModalOpens(std::function<void(QWidget*)> action, int timeout_ms) {
  auto* timer = new QTimer;
  // Shared because the lambda's own captures are const, while the count must last from tick to
  // tick.
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, action, timeout_ms] {
    QWidget* modal = QApplication::activeModalWidget();
    *waited += 20;
    // Time is counted in ticks of 20 ms: a timeout of 100 gives up on the sixth, when 120 exceeds
    // it, and the action is then never run.
    if (modal || *waited > timeout_ms) {
      // Stopped before the action, which may run an event loop itself and would otherwise be
      // started again by the next tick. Deletion is deferred because the timer is still emitting.
      timer->stop();
      timer->deleteLater();
      if (modal) action(modal);
    }
  });
  timer->start(20);
}

void answerMessageBoxes(const QStringList& buttons, QStringList* texts, int timeout_ms) {
  // Ends the recursion: {"Yes", "OK"} answers one box, passes on {"OK"}, then an empty list.
  if (buttons.isEmpty()) return;
  whenModalOpens(
      [buttons, texts, timeout_ms](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Another kind of modal widget ends the chain, leaving the remaining answers unused.
        if (!box) return;
        if (texts) *texts << box->text();
        // The next box opens once this one's answer has run on.
        answerMessageBoxes(buttons.mid(1), texts, timeout_ms);
        for (QAbstractButton* button : box->buttons()) {
          if (button->text() == buttons.front()) return button->click();
        }
      },
      timeout_ms);
}

TempFolder::TempFolder() = default;

void TempFolder::write(const QString& relative, const QByteArray& text) const {
  const QString target = file(relative);
  QDir().mkpath(QFileInfo(target).path());
  QFile out(target);
  // qFatal ends the program, so no test goes on without its input.
  if (!out.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(target));
  out.write(text);
}

QByteArray TempFolder::read(const QString& relative) const {
  QFile in(file(relative));
  // A file that cannot be opened reads the same as an empty one.
  if (!in.open(QIODevice::ReadOnly)) return {};
  return in.readAll();
}

namespace {

bool copy_tree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString target = QDir(to).filePath(entry.fileName());
    // Stops at the first failure and keeps what was copied so far. QFile::copy does not overwrite,
    // so an existing target file counts as a failure.
    if (entry.isDir() ? !copy_tree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target)) return false;
  }
  return true;
}

}  // namespace

bool TempFolder::copy(const QString& from, const QString& relative) const { return copy_tree(from, file(relative)); }

bool wait_until_read(const ProjectDocument& document, int timeout_ms) {
  return QTest::qWaitFor([&document] { return !document.loading(); }, timeout_ms);
}

}  // namespace dorv::desktop::testing
