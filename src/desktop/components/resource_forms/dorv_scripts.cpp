/*
 * Puts one script list into a form and hands values, root path and base folders on to it. The list
 * holds the associations; this form keeps only its own copy of the root path.
 */
#include "desktop/components/resource_forms/dorv_scripts.hpp"

#include <QVBoxLayout>

#include "desktop/components/selectors/scripts_widget.hpp"

namespace dorv::desktop {

DorvScripts::DorvScripts(QWidget* parent) : FormWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  scripts_ = new ScriptsWidget;
  // Rows keep their height; the dialog scrolls the form instead of squashing them.
  scripts_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  layout->addWidget(scripts_);
  addCtrl(QStringLiteral("scripts"), scripts_);
}

core::Json DorvScripts::value() const { return scripts_->value(); }

void DorvScripts::setValue(const core::Json& value) { scripts_->setValue(value); }

// Keeps the copy that rootPath() returns in step with the list, so the root should be changed
// through here and not on the list directly.
void DorvScripts::setRootPath(const std::optional<QString>& root) {
  root_path_ = root;
  scripts_->setRootPath(root);
}

void DorvScripts::setBaseFolders(const QStringList& folders) { scripts_->setBaseFolders(folders); }

}  // namespace dorv::desktop
