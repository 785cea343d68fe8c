#pragma once
// Style classes: the `cssClass` property the style sheets match.
#include <QString>

class QWidget;

namespace dorv::desktop {

// Replaces the widget's classes with one.
void setCssClass(QWidget* widget, const QString& name);
// Adds or removes one class and re-applies the style so the change shows.
void toggle_widget_css_class(QWidget* widget, const QString& name, bool add = true);
bool hasCssClass(const QWidget* widget, const QString& name);

}  // namespace dorv::desktop
