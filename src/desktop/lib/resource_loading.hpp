#pragma once
// Reading resource files for the project view's search and bulk actions:
// each failure becomes one error message naming the path from the root.
#include <QString>
#include <functional>
#include <optional>

#include "core/json.hpp"
#include "desktop/lib/message.hpp"

namespace dorv::desktop {

using Reporter = std::function<void(const Message&)>;

// The path as messages show it: from the project root when it lies inside,
// otherwise as it is.
QString path_from_root(const QString& path, const QString& root);

// The resource's properties; absent after "Could not parse {path}." (not
// JSON) or "An error occurred when loading {path}." (anything else).
std::optional<core::Json> load_resource(const QString& id, const QString& root, const Reporter& report);

// A Container's script associations; absent after "Could not parse {path}."
// or "An error occurred when saving {path}.". A missing scripts file is
// thrown on as the not-found std::system_error (see is_not_found).
std::optional<core::Json> load_scripts(const QString& id, const QString& root, const Reporter& report);

bool is_not_found(const std::exception& error);

}  // namespace dorv::desktop
