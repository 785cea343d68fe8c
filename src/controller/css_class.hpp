#pragma once
// The widget-free half of toggling a style class: from the current value of a
// widget's `cssClass` property to the list to store back. The desktop sets the
// result and re-applies the widget's style.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dorv::controller {

// `current` may be invalid (property absent), a single value or a list.
QStringList toggled_css_classes(const QVariant& current, const QString& class_name, bool add = true);

}  // namespace dorv::controller
