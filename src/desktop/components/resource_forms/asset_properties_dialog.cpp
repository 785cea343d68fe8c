/*
 * Wraps one asset form in a validated dialog and passes values straight to and from it, keeping no
 * copy of its own.
 */
#include "desktop/components/resource_forms/asset_properties_dialog.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

#include "desktop/components/resource_forms/dorv_asset_properties.hpp"

namespace dorv::desktop {

AssetPropertiesDialog::AssetPropertiesDialog(QWidget* parent, std::optional<QString> root_path, bool offer_move)
    : ValidatedFormDialog(parent) {
  setWindowTitle(QStringLiteral("Asset Properties"));
  setGeometry(200, 20, 600, 600);
  form_ = new DorvAssetProperties(offer_move);
  // Set during construction, so the root path is in place before a caller can fill the form.
  form_->setRootPath(root_path);
  form()->addWidget(form_);
  form_->nameField()->setFocus();
}

core::Json AssetPropertiesDialog::value() const { return form_->value(); }

void AssetPropertiesDialog::setValue(const core::Json& value) { form_->setValue(value); }

void AssetPropertiesDialog::showEvent(QShowEvent* event) {
  ValidatedFormDialog::showEvent(event);
  // Comes after the base handler so that the name field gets the focus last, at each showing.
  form_->nameField()->setFocus();
}

}  // namespace dorv::desktop
