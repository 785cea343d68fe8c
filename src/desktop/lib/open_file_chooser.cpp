/*
 * Lets the user pick a file, through the replacement chooser if one is set and the Qt dialog
 * otherwise.
 */
#include "desktop/lib/open_file_chooser.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "desktop/lib/desktop_settings.hpp"

namespace dorv::desktop {

namespace {
// The one chooser of the program, created empty on first use; empty means the real dialog.
OpenFileChooser& chooser() {
  static OpenFileChooser instance;
  return instance;
}
}  // namespace

QString open_file_start_folder() {
  const QString root = DesktopSettings::load().last_root;
  // A remembered root that has since been deleted also falls back to the home folder.
  return !root.isEmpty() && QFileInfo(root).isDir() ? root : QDir::homePath();
}

QString choose_open_file(QWidget* parent) {
  // A copy: a chooser may replace itself while it runs.
  const OpenFileChooser current = chooser();
  return current ? current(parent) : QFileDialog::getOpenFileName(parent, QString(), open_file_start_folder());
}

void set_open_file_chooser(OpenFileChooser replacement) { chooser() = std::move(replacement); }

}  // namespace dorv::desktop
