/*
 * Declares a dialog around a single properties form, whose JSON value goes in and out through the
 * dialog. Callers that need the form itself get it as a plain pointer.
 */
#pragma once
// Creates or edits one Container's properties.
#include "desktop/forms/validated.hpp"

namespace dorv::desktop {

class DorvContainerProperties;

class ContainerPropertiesDialog : public ValidatedFormDialog {
  Q_OBJECT

 public:
  explicit ContainerPropertiesDialog(QWidget* parent = nullptr);

  core::Json value() const override;
  void setValue(const core::Json& value);
  DorvContainerProperties* propertiesForm() const { return form_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  DorvContainerProperties* form_ = nullptr;
};

}  // namespace dorv::desktop
