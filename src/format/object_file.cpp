/*
 * Names, reads and writes the JSON files of a project. Both writers go through the same atomic
 * write; one takes finished text, the other lays out a JSON value first.
 */
#include "format/object_file.hpp"

#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"

namespace dorv::format {
namespace fs = std::filesystem;

fs::path object_file_path(const fs::path& folder, Kind kind) { return folder / object_file_name(kind); }

core::Json read_object_file(const fs::path& file) {
  core::Json content = core::read_json_file(file);
  // Valid JSON of another type, such as a list, is refused here, so callers can look up keys
  // without checking the type again.
  if (!content.is_object()) {
    throw core::TypeError("The object file " + core::utf8_from_path(file) + " must hold a JSON map");
  }
  return content;
}

void write_object_text(const fs::path& folder, Kind kind, const std::string& text) {
  core::write_file_atomic(object_file_path(folder, kind), text);
}

void write_project_json(const fs::path& file, const core::Json& value) {
  core::write_file_atomic(file, core::dump_project_json(value));
}

}  // namespace dorv::format
