/*
 * Finds and reads a folder's object file, and turns a record into that file's text only once
 * checks have passed. The checks run in order: the record is a map, its numbers and nesting can be
 * written, its content is what loading accepts, and its text can be encoded. Writing goes through
 * the same function, so a refused record throws before the format's writer is called and the file
 * on disk stays as it was.
 */
#include "store/object_file.hpp"

#include <cmath>

#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/object_file.hpp"
#include "format/folder_listing.hpp"
#include "store/local.hpp"
#include "store/object_content.hpp"

namespace dorv::store {
namespace fs = std::filesystem;
using format::FolderListing;
using format::list_folder;

namespace {

// Top-level names get no leading dot: "metadata" under the empty key stays "metadata", and "x"
// under that becomes "metadata.x".
std::string child_key(const std::string& key, const std::string& name) { return key.empty() ? name : key + "." + name; }

// The writer would turn NaN and infinities into null, and nesting beyond the
// limit could not be read back.
void check_writable(const Json& value, const std::string& key, int depth, const fs::path& file) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    const double number = value.get<double>();
    const std::string text = std::isnan(number) ? "nan" : (number < 0 ? "-inf" : "inf");
    throw core::ValueError("Cannot write " + core::utf8_from_path(file) + ": " + key + " is " + text +
                           ", and JSON has no NaN or infinite numbers");
  }
  if (!value.is_structured()) return;
  // Scalars have returned by now, so only maps and lists count as levels. The record itself is
  // depth 1, which lets exactly max_json_depth nested levels through.
  if (depth > core::max_json_depth) {
    // The whole key would repeat the nesting; its first part finds the value.
    throw core::ValueError("Cannot write " + core::utf8_from_path(file) + ": " +
                           key.substr(0, key.find_first_of(".[")) + " is nested deeper than " +
                           std::to_string(core::max_json_depth) + " levels");
  }
  if (value.is_object()) {
    for (const auto& [name, item] : value.items()) check_writable(item, child_key(key, name), depth + 1, file);
  } else {
    for (std::size_t i = 0; i < value.size(); ++i) {
      check_writable(value[i], key + "[" + std::to_string(i) + "]", depth + 1, file);
    }
  }
}

}  // namespace

std::string get_object_file(const std::string& folder) {
  return list_folder(core::path_from_utf8(folder)).object_file();
}

Json load_object_file(const std::string& folder) {
  return format::read_object_file(core::path_from_utf8(folder) / get_object_file(folder));
}

std::string get_kind(const std::string& folder) {
  const FolderListing listing = list_folder(core::path_from_utf8(folder));
  listing.object_file();  // refuses a folder with none or both
  return std::string(format::kind_name(listing.has_container_file ? format::Kind::container : format::Kind::asset));
}

std::string object_file_text(const fs::path& folder, format::Kind kind, const Json& properties) {
  if (!properties.is_object()) {
    throw core::TypeError("Properties of " + core::utf8_from_path(folder) + " must be a map, not " +
                          python_repr(properties));
  }
  const fs::path file = format::object_file_path(folder, kind);
  // This must come before the dump: a NaN would pass through that without an error and be stored
  // as null.
  check_writable(properties, "", 1, file);
  check_object_content(properties, kind, file);
  try {
    return core::dump_project_json(properties);
  } catch (const Json::type_error& e) {  // text that is not UTF-8
    throw core::ValueError("Cannot write " + core::utf8_from_path(file) + ": " + e.what());
  }
}

void write_object_file(const fs::path& folder, format::Kind kind, const Json& properties) {
  format::write_object_text(folder, kind, object_file_text(folder, kind, properties));
}

}  // namespace dorv::store
