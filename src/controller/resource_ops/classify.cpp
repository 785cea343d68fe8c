/*
 * Decides what a path is from its last component and from the object files found in it on disk.
 * resource_type does the disk work, and the availability, id and file path functions build on it.
 * Those for ids and file paths test the name first, so a path that names a resource file is
 * settled without touching the disk.
 */
#include "controller/resource_ops/classify.hpp"

#include <cctype>
#include <filesystem>
#include <vector>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_files.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/probe.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

namespace {

bool is_file(const std::string& path) {
  std::error_code ignored;
  return fs::is_regular_file(core::path_from_utf8(path), ignored);
}

std::string capitalized(std::string_view text) {
  std::string out(text);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace

std::string resource_file_id(Resource kind) { return resource_file_name(kind); }

std::optional<Resource> type_of_resource_file(const std::string& path) { return kind_of_file_name(path); }

std::optional<Resource> resource_type(const std::string& path) {
  // An empty path would look into the working folder.
  if (path.empty()) return std::nullopt;
  std::vector<Resource> candidates;
  if (file_name(path) == resource_file_name(Resource::notes)) {
    // The name suffices, whether or not the folder exists. The probe below still runs, so a
    // "_notes" folder that also holds _asset.json counts as two kinds and is refused.
    candidates.push_back(Resource::notes);
  } else if (is_file(path) && resource_type(parent_path(path)) == Resource::notes) {
    // Only files directly inside count: _notes/a.txt is a note, but for _notes/sub/a.txt the
    // parent is a plain folder and the search goes on below.
    return Resource::note;
  }
  // A folder that cannot be looked into holds no resource the desktop could open.
  std::error_code ignored;
  const format::ObjectFiles found =
      format::probe_object_files(core::path_from_utf8(path), format::ObjectFileTest::regular_file, ignored);
  if (found.container) candidates.push_back(Resource::container);
  if (found.asset) candidates.push_back(Resource::asset);
  if (candidates.empty()) return std::nullopt;
  if (candidates.size() > 1) throw DorvError("More than one resource type found.");
  return candidates.front();
}

// There is no false result: each refusal is thrown, so a caller has to catch DorvError.
bool is_available_resource_path(const std::string& path) {
  std::error_code ignored;
  if (!fs::is_directory(core::path_from_utf8(path), ignored)) throw DorvError(path + " is not a directory.");
  if (auto kind = resource_type(path)) throw DorvError(path + " is already a " + capitalized(enum_value(*kind)));
  return true;
}

std::string resource_id(const std::string& path) {
  if (type_of_resource_file(path)) return parent_path(path);
  if (resource_type(path)) return path;
  throw DorvError("Path is not a resource.");
}

std::optional<std::string> resource_file_path(const std::string& path) {
  if (type_of_resource_file(path)) return path;
  auto kind = resource_type(path);
  if (!kind) return std::nullopt;
  // A note is itself the file, so no resource file name can be joined below it.
  if (*kind == Resource::notes || *kind == Resource::note) return path;
  return join_path(path, resource_file_name(*kind));
}

// Works on the text of the path alone, so it can name a file that is yet to be written.
std::string path_of_resource(const std::string& path, Resource kind) {
  if (auto current = type_of_resource_file(path)) {
    if (*current != kind) throw core::ValueError("Path already resource of different type.");
    return normalize_path(path);
  }
  return join_path(normalize_path(path), resource_file_name(kind));
}

std::string default_name_from_file(const std::string& file) {
  const std::string name = file_name(file);
  // Leading dots belong to the name (.env has no extension).
  const std::size_t first = name.find_first_not_of('.');
  if (first == std::string::npos) return name;
  const std::size_t dot = name.rfind('.');
  // For .config.json, first is 1 and dot is 7, giving .config; for .env the only dot, at 0, lies
  // before first, so the name stays whole.
  return dot == std::string::npos || dot < first ? name : name.substr(0, dot);
}

}  // namespace dorv::controller
