#include "desktop/lib/css_class.hpp"

#include <QStyle>
#include <QWidget>

#include "controller/css_class.hpp"

namespace dorv::desktop {

namespace {
void repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}
}  // namespace

void setCssClass(QWidget* widget, const QString& name) {
  widget->setProperty("cssClass", name);
  repolish(widget);
}

void toggle_widget_css_class(QWidget* widget, const QString& name, bool add) {
  const QStringList classes = controller::toggled_css_classes(widget->property("cssClass"), name, add);
  widget->setProperty("cssClass", classes);
  repolish(widget);
}

bool hasCssClass(const QWidget* widget, const QString& name) {
  const QVariant value = widget->property("cssClass");
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().contains(name);
  return value.toString() == name;
}

}  // namespace dorv::desktop
