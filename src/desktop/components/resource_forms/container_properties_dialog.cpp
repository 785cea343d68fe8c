/*
 * Wraps one container properties form in a dialog and passes its JSON value straight through. The
 * name field gets the focus at construction and again at each show event.
 */
#include "desktop/components/resource_forms/container_properties_dialog.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

#include "desktop/components/resource_forms/dorv_container_properties.hpp"

namespace dorv::desktop {

ContainerPropertiesDialog::ContainerPropertiesDialog(QWidget* parent) : ValidatedFormDialog(parent) {
  setWindowTitle(QStringLiteral("Container Properties"));
  setGeometry(200, 20, 600, 600);
  form_ = new DorvContainerProperties;
  form()->addWidget(form_);
  form_->nameField()->setFocus();
}

core::Json ContainerPropertiesDialog::value() const { return form_->value(); }

void ContainerPropertiesDialog::setValue(const core::Json& value) { form_->setValue(value); }

void ContainerPropertiesDialog::showEvent(QShowEvent* event) {
  ValidatedFormDialog::showEvent(event);
  // Comes after the base handler, so the name field has the last word on focus.
  form_->nameField()->setFocus();
}

}  // namespace dorv::desktop
