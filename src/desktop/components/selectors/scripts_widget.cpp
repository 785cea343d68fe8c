#include "desktop/components/selectors/scripts_widget.hpp"

#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/forms/dynamic_form_layout.hpp"

namespace dorv::desktop {

ScriptsWidget::ScriptsWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  add_ = new QPushButton(QStringLiteral("Add Script"));
  layout->addWidget(add_);
  grid_ = new DynamicFormLayout;
  layout->addLayout(grid_);
}

core::Json ScriptsWidget::value() const { return core::Json::array(); }
void ScriptsWidget::setValue(const core::Json&) {}
void ScriptsWidget::setRootPath(const std::optional<QString>& root) { root_ = root; }
QString ScriptsWidget::addScript() { return {}; }
void ScriptsWidget::setRowFile(int, const std::optional<QString>&) {}

}  // namespace dorv::desktop
