#pragma once
// The desktop's own icons, drawn as SVG and built into the program:
// "sync", "plus-circle", "pen", "code", "eye", "eye-slash", "running".
#include <QIcon>
#include <QString>

namespace dorv::desktop {

// An unknown name gives a null icon.
QIcon icon(const QString& name);

}  // namespace dorv::desktop
