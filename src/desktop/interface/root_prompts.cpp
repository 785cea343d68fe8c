/*
 * Asks the user for a project root through modal Qt dialogs, each call blocking until it is
 * answered. The three functions share no state, and their signatures match the members of
 * RootPrompts, so each can serve as one of those answers. A cancelled question comes back as a
 * plain value (an empty string, nullopt or false), not as an error.
 */
#include "desktop/interface/root_prompts.hpp"

#include <QFileDialog>
#include <QMessageBox>

#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/resource_dialogs.hpp"

namespace dorv::desktop {

std::optional<ContainerDialogResult> open_container_dialog(QWidget* parent, const QString&) {
  const auto dialog = container_properties_dialog(parent);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  const PropertiesValue value = dialog->form<DorvContainerProperties>()->propertiesValue();
  ContainerDialogResult result;
  result.properties = value.properties;
  result.rename_folder = value.rename_folder;
  return result;
}

QString choose_root_folder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QStringLiteral("Select Project Root"), start,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

bool ask_make_container(QWidget* parent, const QString& folder) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("Initialize Dorv Container"));
  box.setTextFormat(Qt::PlainText);
  box.setText(QStringLiteral("%1 is not a Dorv Container.").arg(folder));
  box.setInformativeText(QStringLiteral("Do you want to make it one?"));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  // Closing the box without choosing counts as No, since only Yes gives true.
  return box.exec() == QMessageBox::Yes;
}

}  // namespace dorv::desktop
