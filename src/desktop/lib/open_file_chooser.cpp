#include "desktop/lib/open_file_chooser.hpp"

#include <QFileDialog>

namespace dorv::desktop {

namespace {
OpenFileChooser& chooser() {
  static OpenFileChooser instance;
  return instance;
}
}  // namespace

QString choose_open_file(QWidget* parent) {
  // A copy: a chooser may replace itself while it runs.
  const OpenFileChooser current = chooser();
  return current ? current(parent) : QFileDialog::getOpenFileName(parent);
}

void set_open_file_chooser(OpenFileChooser replacement) { chooser() = std::move(replacement); }

}  // namespace dorv::desktop
