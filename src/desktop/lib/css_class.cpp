/*
 * Keeps a widget's style classes in one dynamic property, holding either a single string or a
 * list, and has the style applied again after each change. Toggling reads either form and writes
 * back a list, while setting writes a single string, so the query accepts both.
 */
#include "desktop/lib/css_class.hpp"

#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace dorv::desktop {

namespace {
// Style sheet rules that match on a property are not evaluated again when it changes; unpolishing
// and polishing forces that.
void repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

// The property may be absent, a single class or a list of them.
QStringList classes_of(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  if (value.canConvert<QStringList>() && value.typeId() != QMetaType::QString) return value.toStringList();
  return {value.toString()};
}
}  // namespace

void setCssClass(QWidget* widget, const QString& name) {
  widget->setProperty("cssClass", name);
  repolish(widget);
}

void toggle_widget_css_class(QWidget* widget, const QString& name, bool add) {
  QStringList classes = classes_of(widget->property("cssClass"));
  // Added once; removing takes the first occurrence.
  if (add && !classes.contains(name)) classes.append(name);
  if (!add) classes.removeOne(name);
  widget->setProperty("cssClass", classes);
  repolish(widget);
}

bool hasCssClass(const QWidget* widget, const QString& name) {
  const QVariant value = widget->property("cssClass");
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().contains(name);
  return value.toString() == name;
}

}  // namespace dorv::desktop
