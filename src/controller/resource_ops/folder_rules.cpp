/*
 * Throws a DorvError before a folder becomes a resource the loader would pass over, or before one
 * of the project's own files is taken as data. The folder check first looks at the parent, then
 * climbs outward folder by folder in search of an enclosing Asset. The file check goes by names
 * alone and reads nothing from disk.
 */
#include "controller/resource_ops/folder_rules.hpp"

#include <filesystem>
#include <system_error>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"
#include "format/probe.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

namespace {

format::ObjectFiles object_files(const std::string& folder) {
  std::error_code ignored;
  return format::probe_object_files(core::path_from_utf8(folder), format::ObjectFileTest::any_entry, ignored);
}

}  // namespace

void refuse_unloadable_folder(const std::string& folder) {
  const std::string parent = parent_path(folder);
  if (parent == folder || object_files(parent).count() != 1) return;  // a root: opened by its path
  const std::string rule = format::refused_folder_name(file_name(folder));
  if (!rule.empty()) throw DorvError(folder + ": " + rule + ".");
  // Outward through the project: the loader reads nothing below an Asset.
  for (std::string outer = parent;; outer = parent_path(outer)) {
    const format::ObjectFiles files = object_files(outer);
    // A folder without exactly one object file ends the search, so an Asset further out than such
    // a gap has no say.
    if (files.count() != 1) return;
    if (files.asset) {
      throw DorvError(folder + ": lies inside the Asset " + outer + ", and nothing inside an Asset is loaded.");
    }
    // A path that is its own parent is the top; without this test the loop would go on forever
    // there.
    if (parent_path(outer) == outer) return;
  }
}

void refuse_project_file_as_data(const std::string& file) {
  const std::string name = file_name(file);
  const bool note = file_name(parent_path(file)) == format::notes_folder_name;
  if (format::is_reserved_name(name) || note) {
    throw DorvError(file + ": " + (note ? "a note" : "a project file") + " can not be an Asset's data file.");
  }
}

}  // namespace dorv::controller
