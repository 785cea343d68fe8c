/*
 * Finds the folder of static pictures and loads pictures from it at a given width. Candidate
 * folders are tried in order, and the last is returned without a check that it exists.
 */
#include "desktop/lib/app_resources.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace dorv::desktop {

QString application_resources() {
  const QString installed =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/dorv-desktop/resources/base"));
  // cleanPath folds the "..": /usr/bin/../share becomes /usr/share.
  if (QFileInfo(installed).isDir()) return QDir::cleanPath(installed);
#ifdef DORV_DESKTOP_SOURCE_RESOURCES
  if (QFileInfo(QStringLiteral(DORV_DESKTOP_SOURCE_RESOURCES)).isDir()) return QStringLiteral(DORV_DESKTOP_SOURCE_RESOURCES);
#endif
  return QStringLiteral("resources/base");
}

QPixmap resource_picture(const QString& resources, const QString& file, int width) {
  QPixmap picture(QDir(resources).filePath(file));
  if (picture.isNull()) return {};
  // The height follows from the width, keeping the picture's proportions.
  return picture.scaledToWidth(width, Qt::SmoothTransformation);
}

}  // namespace dorv::desktop
