/*
 * Wraps one script list form in a dialog and passes its JSON value through in both directions. The
 * root path is given to the form at construction, before any value can be set.
 */
#include "desktop/components/resource_forms/scripts_dialog.hpp"

#include <QVBoxLayout>

#include "desktop/components/resource_forms/dorv_scripts.hpp"

namespace dorv::desktop {

ScriptsDialog::ScriptsDialog(QWidget* parent, std::optional<QString> root_path) : FormDialog(parent) {
  setWindowTitle(QStringLiteral("Scripts"));
  setGeometry(200, 20, 800, 300);
  form_ = new DorvScripts;
  form_->setRootPath(root_path);
  form()->addWidget(form_);
}

core::Json ScriptsDialog::value() const { return form_->value(); }

void ScriptsDialog::setValue(const core::Json& value) { form_->setValue(value); }

}  // namespace dorv::desktop
