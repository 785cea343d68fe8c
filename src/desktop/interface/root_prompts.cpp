#include "desktop/interface/root_prompts.hpp"

#include <QFileDialog>
#include <QMessageBox>

namespace dorv::desktop {

QString choose_root_folder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QStringLiteral("Select Project Root"), start,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

bool ask_make_container(QWidget* parent, const QString& folder) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("Initialize Dorv Container"));
  box.setText(QStringLiteral("%1 is not a Dorv Container.").arg(folder));
  box.setInformativeText(QStringLiteral("Do you want to make it one?"));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace dorv::desktop
