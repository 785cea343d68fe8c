#include "desktop/lib/display_path.hpp"

#include <QDir>

#include "controller/paths.hpp"

namespace dorv::desktop {

QString display_path(const QString& file, controller::PathType type, const std::optional<QString>& root) {
  if (!root || root->trimmed().isEmpty() || type == controller::PathType::absolute) return file;
  QString relative;
  try {
    relative = QString::fromStdString(controller::relative_path(file.toStdString(), root->toStdString()));
  } catch (const std::exception&) {
    return file;
  }
  if (type == controller::PathType::relative) return relative;
  return QStringLiteral("root:") + QDir::separator() + relative;
}

}  // namespace dorv::desktop
