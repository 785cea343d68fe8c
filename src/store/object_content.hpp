#pragma once
// What loading requires of an object file's content. The loader checks each
// file it reads with it, and the writers check a record with it before they
// write anything, so a write never leaves a project that fails to load.
#include <filesystem>
#include <string>

#include "core/json.hpp"
#include "format/names.hpp"

namespace dorv::store {

// Throws TypeError naming `file` (the object file's path) when `content`
// is not a map, its `metadata` is not a map, or, for an Asset, its
// `file` is neither null nor a text.
void check_object_content(const core::Json& content, format::Kind kind, const std::filesystem::path& file);

}  // namespace dorv::store
