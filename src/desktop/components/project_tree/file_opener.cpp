/*
 * Sends a path to whichever opener is stored for the whole process. The platform opener is both
 * the initial value and what an empty function turns into, so open_path has something to call
 * after a reset too.
 */
#include "desktop/components/project_tree/file_opener.hpp"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "core/errors.hpp"

namespace dorv::desktop {

namespace {

FileOpener& current_opener() {
  static FileOpener opener = open_with_platform;
  return opener;
}

}  // namespace

void open_with_platform(const QString& path) {
#if defined(Q_OS_WIN)
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    throw core::DorvError("Could not open " + path.toStdString() + ".");
#else
#if defined(Q_OS_MACOS)
  const QString program = QStringLiteral("open");
#else
  const QString program = QStringLiteral("xdg-open");
#endif
  // Blocks until the launcher exits. The path goes in as a single argument without a shell, so
  // spaces need no quoting.
  const int status = QProcess::execute(program, {path});
  // QProcess::execute returns -2 when the program cannot start; a crash gives -1 and is reported
  // below as a status.
  if (status == -2)
    throw core::DorvError("Could not open " + path.toStdString() + ": " + program.toStdString() +
                          " could not be started.");
  if (status != 0)
    throw core::DorvError("Could not open " + path.toStdString() + ": " + program.toStdString() +
                          " ended with status " + std::to_string(status) + ".");
#endif
}

void open_path(const QString& path) { current_opener()(path); }

FileOpener set_file_opener(FileOpener opener) {
  FileOpener previous = current_opener();
  current_opener() = opener ? std::move(opener) : FileOpener(open_with_platform);
  return previous;
}

}  // namespace dorv::desktop
