#include "desktop/components/resource_forms/dorv_scripts.hpp"

#include <QVBoxLayout>

#include "desktop/components/selectors/scripts_widget.hpp"

namespace dorv::desktop {

DorvScripts::DorvScripts(QWidget* parent) : FormWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  scripts_ = new ScriptsWidget;
  layout->addWidget(scripts_);
  addCtrl(QStringLiteral("scripts"), scripts_);
}

core::Json DorvScripts::value() const { return scripts_->value(); }

void DorvScripts::setValue(const core::Json& value) { scripts_->setValue(value); }

}  // namespace dorv::desktop
