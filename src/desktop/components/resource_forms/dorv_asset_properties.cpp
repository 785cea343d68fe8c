/*
 * Adds a data file section below the standard properties and merges its choices into the same
 * value. Reading starts from the base form's properties and adds the file, the move choice and the
 * path type; writing fills the base form first and then the file section.
 */
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"

#include <QCheckBox>
#include <QVBoxLayout>

#include "controller/paths.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/lib/desktop_settings.hpp"

namespace dorv::desktop {

DorvAssetProperties::DorvAssetProperties(bool offer_move, QWidget* parent) : DorvStandardProperties(parent) {
  file_ = new AssetFileWidget(offer_move);
  mainLayout()->addWidget(file_);
  addCtrl(QStringLiteral("file"), file_);
}

AssetValue DorvAssetProperties::assetValue() const {
  AssetValue value;
  value.properties = readProperties();
  const AssetFileValue file = file_->fileValue();
  // Without a chosen file the key is still written, as null.
  value.properties["file"] = file.file ? core::Json(file.file->toStdString()) : core::Json();
  value.rename_folder = DesktopSettings::load().rename_choice(renameBox()->isChecked());
  value.move_file = file.move_file;
  value.path_type = file.path_type;
  return value;
}

core::Json DorvAssetProperties::value() const { return to_json(assetValue()); }

// The base call comes first: it throws for a value that is not an object, so the lookups below
// work on an object. A missing file key leaves the file section as it is, while null clears it.
void DorvAssetProperties::setValue(const core::Json& value) {
  DorvStandardProperties::setValue(value);
  if (!value.contains("file")) return;
  const core::Json& file = value["file"];
  if (file.is_null()) {
    file_->setFile(std::nullopt);
  } else {
    // A stored value that is not a text is shown as its JSON text, so 42 appears as "42"; it then
    // selects no path type.
    file_->setValue(QString::fromStdString(file.is_string() ? file.get<std::string>() : file.dump()));
    // Saved untouched, the file keeps the form it is stored in.
    if (file.is_string() && !file.get<std::string>().empty())
      file_->pathTypeBox()->setCurrentType(controller::path_type(file.get<std::string>()));
  }
}

}  // namespace dorv::desktop
