/*
 * Normalises a property value to a list of class names, lets `toggle_list_value` change it, and
 * returns the new list without touching a widget.
 */
#include "controller/css_class.hpp"

#include <vector>

#include "controller/toggle_list_value.hpp"

namespace dorv::controller {

QStringList toggled_css_classes(const QVariant& current, const QString& class_name, bool add) {
  std::vector<QString> classes;
  if (!current.isValid() || current.isNull()) {
    // absent: start empty
  } else if (current.canConvert<QStringList>() && current.typeId() != QMetaType::QString) {
    // A QString also converts to QStringList, so the type check sends it to the single-value
    // branch.
    for (const QString& name : current.toStringList()) classes.push_back(name);
  } else {
    classes.push_back(current.toString());
  }
  toggle_list_value(class_name, classes, add);
  return QStringList(classes.begin(), classes.end());
}

}  // namespace dorv::controller
