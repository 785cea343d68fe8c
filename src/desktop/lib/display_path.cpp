/*
 * Works out the path from the root once and uses it for both the relative and the root form: with
 * root /p, the file /p/data/a.csv gives data/a.csv, which then gets the "root:" prefix.
 */
#include "desktop/lib/display_path.hpp"

#include "controller/paths.hpp"
#include "core/errors.hpp"

namespace dorv::desktop {

QString display_path(const QString& file, controller::PathType type, const std::optional<QString>& root,
                     core::Os os) {
  if (!root || type == controller::PathType::absolute) return file;
  std::string relative;
  try {
    relative = controller::relative_path(file.toStdString(), root->toStdString(), os);
  } catch (const core::ValueError&) {
    return file;
  }
  if (type == controller::PathType::relative) return QString::fromStdString(relative);
  return QString::fromStdString(controller::join_path("root:", relative, os));
}

}  // namespace dorv::desktop
