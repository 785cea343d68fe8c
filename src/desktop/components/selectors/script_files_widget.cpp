#include "desktop/components/selectors/script_files_widget.hpp"

#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/forms/dynamic_form_layout.hpp"

namespace dorv::desktop {

ScriptFilesWidget::ScriptFilesWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  add_ = new QPushButton(QStringLiteral("Add Script"));
  layout->addWidget(add_);
  grid_ = new DynamicFormLayout;
  layout->addLayout(grid_);
}

core::Json ScriptFilesWidget::value() const { return core::Json::array(); }
void ScriptFilesWidget::setValue(const core::Json&) {}
QString ScriptFilesWidget::addScript(const std::optional<QString>&) { return {}; }

}  // namespace dorv::desktop
