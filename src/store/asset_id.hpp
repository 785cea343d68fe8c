#pragma once
// The ids under which scripts add Assets: paths below the root Container
// whose every component is a folder name that the loader reads back as that
// Asset. Pure functions; the platform is a parameter.
#include <string>

#include "core/paths.hpp"

namespace dorv::store {

// Throws ValueError "Invalid Asset id {quoted id}: {rule}." for the first
// rule the id breaks.
void check_asset_id(const std::string& id, core::Os os);

// The Asset's folder: `root` joined with the checked `id`, normalised.
std::string asset_folder(const std::string& root, const std::string& id, core::Os os);

// The id in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted_id(const std::string& id);

}  // namespace dorv::store
