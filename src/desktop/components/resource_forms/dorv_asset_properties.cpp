#include "desktop/components/resource_forms/dorv_asset_properties.hpp"

#include <QCheckBox>
#include <QVBoxLayout>

#include "controller/paths.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/lib/folder_name_setting.hpp"

namespace dorv::desktop {

DorvAssetProperties::DorvAssetProperties(bool offer_move, QWidget* parent) : DorvStandardProperties(parent) {
  file_ = new AssetFileWidget(offer_move);
  mainLayout()->addWidget(file_);
  addCtrl(QStringLiteral("file"), file_);
}

core::Json DorvAssetProperties::value() const {
  core::Json properties = readProperties();
  const core::Json file = file_->value();
  properties["file"] = file.value("file", core::Json());
  core::Json value = core::Json::object();
  value["properties"] = std::move(properties);
  value["rename_folder"] = rename_folder_choice(renameBox()->isChecked());
  value["move_file"] = file.value("move_file", core::Json("false"));
  value["path_type"] = file.value("path_type", core::Json("root"));
  return value;
}

void DorvAssetProperties::setValue(const core::Json& value) {
  DorvStandardProperties::setValue(value);
  if (!value.contains("file")) return;
  const core::Json& file = value["file"];
  if (file.is_null()) {
    file_->setFile(std::nullopt);
  } else {
    file_->setValue(QString::fromStdString(file.is_string() ? file.get<std::string>() : file.dump()));
    // Saved untouched, the file keeps the form it is stored in.
    if (file.is_string() && !file.get<std::string>().empty())
      file_->pathTypeBox()->setCurrentType(controller::path_type(file.get<std::string>()));
  }
}

}  // namespace dorv::desktop
