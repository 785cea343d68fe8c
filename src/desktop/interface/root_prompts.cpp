#include "desktop/interface/root_prompts.hpp"

#include <QFileDialog>
#include <QMessageBox>

#include "desktop/components/resource_forms/container_properties_dialog.hpp"

namespace dorv::desktop {

std::optional<ContainerDialogResult> open_container_dialog(QWidget* parent, const QString&) {
  ContainerPropertiesDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const core::Json value = dialog.value();
  ContainerDialogResult result;
  result.properties = value.value("properties", core::Json::object());
  const core::Json& rename = value.value("rename_folder", core::Json(false));
  if (rename.is_string()) {
    result.rename_folder = controller::RenameChoice(std::string_view(rename.get_ref<const std::string&>()));
  } else {
    result.rename_folder = controller::RenameChoice(rename.is_boolean() && rename.get<bool>());
  }
  return result;
}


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
