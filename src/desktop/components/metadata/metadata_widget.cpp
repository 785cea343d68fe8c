#include "desktop/components/metadata/metadata_widget.hpp"

#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/forms/dynamic_form_layout.hpp"

namespace dorv::desktop {

MetadataWidget::MetadataWidget(QWidget* parent) : ValidatedWidget(true, parent) {
  auto* layout = new QVBoxLayout(this);
  add_ = new QPushButton(QStringLiteral("Add Metadata"));
  layout->addWidget(add_);
  grid_ = new DynamicFormLayout;
  layout->addLayout(grid_);
}

core::Json MetadataWidget::value() const { return core::Json::object(); }
void MetadataWidget::setValue(const core::Json&) {}
QString MetadataWidget::addRow() { return {}; }
void MetadataWidget::setRowType(int, controller::MetadataType) {}
bool MetadataWidget::eventFilter(QObject* watched, QEvent* event) { return ValidatedWidget::eventFilter(watched, event); }

}  // namespace dorv::desktop
