#pragma once
// How the selectors show a chosen file: as it is, relative to the project
// root, or in root form ("root:/data/a.csv"). The separator is the platform's,
// so the platform is a parameter and every platform's rule is testable here.
#include <QString>
#include <optional>

#include "controller/enums.hpp"
#include "core/paths.hpp"

namespace dorv::desktop {

// No root, or the absolute type: the file unchanged. Relative: the file's path
// from the root. Root: "root:" joined to that path by the platform separator.
// A file that has no path from the root (another Windows drive) is shown as it is.
QString display_path(const QString& file, controller::PathType type, const std::optional<QString>& root,
                     core::Os os = core::host_os());

}  // namespace dorv::desktop
