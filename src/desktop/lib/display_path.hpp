#pragma once
// How the selectors show a chosen file for the path type it will be stored in.
#include <QString>
#include <optional>

#include "controller/enums.hpp"

namespace dorv::desktop {

// Without a root (absent or blank), or for `absolute`, the file as it is;
// `relative`: the file relative to the root; `root`: "root:" joined by the
// platform's separator to the file relative to the root (root:/data/a.csv).
// A file the root cannot reach (another drive) shows as it is.
QString display_path(const QString& file, controller::PathType type, const std::optional<QString>& root);

}  // namespace dorv::desktop
