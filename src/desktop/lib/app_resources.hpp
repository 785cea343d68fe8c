#pragma once
// The folder of the program's static files (the pictures of the help and
// about windows).
#include <QPixmap>
#include <QString>

namespace dorv::desktop {

// The installed folder beside the program (<prefix>/share/dorv-desktop/resources/base)
// when it exists, else the source tree's folder for a program run from its build
// folder, else "resources/base" relative to the working folder.
QString application_resources();

// A picture of the resource folder scaled to a width; empty when the file is missing.
QPixmap resource_picture(const QString& resources, const QString& file, int width);

}  // namespace dorv::desktop
