/*
 * Reads, merges and writes the script associations of a Container. Each writer takes the folder's
 * edit lock before it looks at the file, brings incoming entries to canonical form, and sends the
 * whole list through unique_in_place to an atomic write. Duplicates are found by script text when
 * setting or adding, but by absolute path when removing or comparing lists, since the same script
 * can be written in more than one form.
 */
#include "controller/resource_ops/scripts.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "controller/enums.hpp"
#include "controller/paths.hpp"
#include "controller/resource_files.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/reading.hpp"
#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

namespace {

// The Container folder of a path given as the folder or as its `_scripts.json`.
std::string folder_of(const std::string& path) {
  // Both ways of naming the Container must give the same folder, because it is what gets locked
  // and what relative scripts are resolved against.
  return type_of_resource_file(path) == Resource::script ? parent_path(path) : path;
}

Json stored_list(const std::string& file) {
  Json stored = parse_resource_file(file);
  // Refusing here keeps a file of another shape from being overwritten, as the callers read it
  // before they write.
  if (!stored.is_array()) throw core::TypeError(file + " does not hold a list of script associations");
  return stored;
}

Json canonical_list(const Json& scripts, const std::string& folder, const std::string& root) {
  Json out = Json::array();
  // Null means no associations, so set_scripts with null writes an empty list.
  if (scripts.is_null()) return out;
  if (!scripts.is_array()) throw core::TypeError("Script associations must be a list");
  for (const auto& association : scripts) {
    auto canonical = to_association(association, folder, root);
    // An unusable entry becomes null instead of an error; unique_in_place drops it before the list
    // is written.
    out.push_back(canonical ? *canonical : Json(nullptr));
  }
  return out;
}

void write_list(const std::string& path, const Json& list) {
  core::write_file_atomic(path_of_resource(path, Resource::script), core::dump_project_json(list));
}

// One association per script text, in the order of first appearance, each
// with the values of its last appearance: what the user listed stays in the
// order listed, and a later entry updates an earlier one in place.
Json unique_in_place(const Json& associations) {
  Json out = Json::array();
  std::vector<Json> seen;
  for (const auto& association : associations) {
    if (association.is_null()) continue;
    // Objects without a script all share the null key, so at most one of them remains.
    Json script = association.is_object() ? association.value("script", Json(nullptr)) : association;
    auto it = std::find(seen.begin(), seen.end(), script);
    if (it == seen.end()) {
      seen.push_back(std::move(script));
      out.push_back(association);
    } else {
      // `seen` and `out` grow together, so a position in one is valid in the other. For scripts a,
      // b, a, c with priorities 1, 1, 2, 1 the result is a with 2, then b, then c.
      out[static_cast<std::size_t>(it - seen.begin())] = association;
    }
  }
  return out;
}

bool has_scripts_file(const std::string& path) {
  std::error_code ignored;
  return fs::exists(path_of_resource(path, Resource::script), ignored);
}

}  // namespace

std::optional<Json> to_association(const Json& properties, const std::string& parent, const std::string& root) {
  if (!properties.is_object()) return std::nullopt;
  auto script = properties.find("script");
  // A script that is missing, not a text or empty makes the entry unusable; a blank one such as "
  // " still passes, as nothing is trimmed here.
  if (script == properties.end() || !script->is_string() || script->get<std::string>().empty()) return std::nullopt;
  auto field = [&](const char* key, Json fallback) {
    // The fallback serves for a missing key only: an explicit null priority or autorun is kept as
    // null.
    auto it = properties.find(key);
    return it == properties.end() ? fallback : *it;
  };
  Json out = {{"script", *script}, {"priority", field("priority", 0)}, {"autorun", field("autorun", true)}};
  auto path_type = properties.find("path_type");
  // Without a path_type the script text is taken over as written, and parent and root play no
  // part.
  if (path_type != properties.end() && !path_type->is_null()) {
    if (!path_type->is_string()) throw core::ValueError(path_type->dump() + " is not a valid PathType");
    const PathType kind = enum_by_value<PathType>(path_type->get<std::string>());
    out["script"] = convert_path_to_type(script->get<std::string>(), kind, parent, root);
  }
  return out;
}

// Unlike unique_in_place, a kept entry stands where it was met: scripts a, b, a, c give c, a, b
// with favor_last, the a being the later one, and a, b, c without it, the a being the earlier one.
Json unique_associations(const Json& associations, bool favor_last) {
  Json out = Json::array();
  std::vector<Json> seen;
  auto keep = [&](const Json& association) {
    if (association.is_null()) return;
    Json script = association.is_object() ? association.value("script", Json(nullptr)) : association;
    if (std::find(seen.begin(), seen.end(), script) != seen.end()) return;
    seen.push_back(script);
    out.push_back(association);
  };
  if (favor_last) {
    for (auto it = associations.rbegin(); it != associations.rend(); ++it) keep(*it);
  } else {
    for (const auto& association : associations) keep(association);
  }
  return out;
}

Json common_associations(const std::vector<AssociationList>& lists, const std::string& root, bool script_only) {
  if (lists.empty()) return Json::array();
  // The single list skips canonical form, so its scripts are not made absolute and its entries
  // keep any extra keys.
  if (lists.size() == 1) return lists.front().associations;

  std::vector<std::vector<Json>> canonical;
  for (const auto& list : lists) {
    std::vector<Json> entries;
    for (const auto& association : list.associations) {
      if (!association.is_object()) continue;
      Json request = association;
      // Overwrites any path_type the entry carries, so scripts from different folders become
      // comparable.
      request["path_type"] = enum_value(PathType::absolute);
      if (auto entry = to_association(request, list.folder, root)) entries.push_back(*entry);
    }
    canonical.push_back(std::move(entries));
  }

  // Both sides went through to_association, so all three keys are present and can be read
  // directly.
  auto same = [&](const Json& a, const Json& b) {
    return a["script"] == b["script"] &&
           (script_only || (a["priority"] == b["priority"] && a["autorun"] == b["autorun"]));
  };
  Json common = Json::array();
  for (const auto& association : canonical.front()) {
    // found[l - 1] is the position of the match in list l. The search stops at the first list
    // without one, which leaves `found` too short and drops the association.
    std::vector<std::size_t> found;
    for (std::size_t l = 1; l < canonical.size(); ++l) {
      auto& other = canonical[l];
      auto it = std::find_if(other.begin(), other.end(), [&](const Json& b) { return same(association, b); });
      if (it == other.end()) break;
      found.push_back(static_cast<std::size_t>(it - other.begin()));
    }
    if (found.size() != canonical.size() - 1) continue;
    // Each match is used up, so repeats count only as often as every list repeats them.
    for (std::size_t l = 1; l < canonical.size(); ++l) canonical[l].erase(canonical[l].begin() + found[l - 1]);
    common.push_back(association);
  }
  return common;
}

void set_scripts(const std::string& path, const Json& scripts, const std::string& root) {
  const format::EditLock lock(core::path_from_utf8(folder_of(path)));
  // The old content is never read, so a damaged scripts file can be replaced this way.
  write_list(path, unique_in_place(canonical_list(scripts, folder_of(path), root)));
}

void add_scripts(const std::string& path, const Json& scripts, const std::string& root) {
  const format::EditLock lock(core::path_from_utf8(folder_of(path)));
  if (!has_scripts_file(path)) {
    // set_scripts takes the lock again while this one is held, so EditLock has to allow nesting on
    // the same folder.
    set_scripts(path, scripts, root);
    return;
  }
  Json merged = stored_list(path_of_resource(path, Resource::script));
  // New entries go behind the stored ones, so for a script already listed the new values win while
  // its old position stays: stored a, b plus a new a gives a, b with the new values in a.
  for (auto& association : canonical_list(scripts, folder_of(path), root)) merged.push_back(association);
  write_list(path, unique_in_place(merged));
}

void remove_scripts(const std::string& path, const std::vector<std::string>& scripts, const std::string& root) {
  const format::EditLock lock(core::path_from_utf8(folder_of(path)));
  if (!has_scripts_file(path)) return;
  const std::string folder = folder_of(path);
  const Json stored = stored_list(path_of_resource(path, Resource::script));

  // Stored and given scripts both go through this conversion, so a relative text can be removed by
  // its absolute path and the other way round.
  auto absolute = [&](const std::string& script) {
    return convert_path_to_type(script, PathType::absolute, folder, root);
  };
  // Indexed by absolute script; a later duplicate takes the earlier one's place.
  std::vector<std::pair<std::string, Json>> index;
  for (const auto& association : stored) {
    std::string key;
    if (association.is_object() && association.contains("script") && association["script"].is_string()) {
      key = absolute(association["script"].get<std::string>());
    } else {
      key.assign(1, '\0');  // unusable entries match no script path
      // The dump keeps different unusable entries apart; identical ones share a key and merge.
      key += association.dump();
    }
    auto it = std::find_if(index.begin(), index.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == index.end()) index.emplace_back(key, association);
    else it->second = association;
  }
  std::set<std::string> removed;
  // Converted once up front, and the set makes repeated requests for one script harmless.
  for (const auto& script : scripts) removed.insert(absolute(script));
  Json kept = Json::array();
  for (const auto& [key, association] : index) {
    if (!removed.count(key)) kept.push_back(association);
  }
  // The file is rewritten even when nothing matched, and an emptied list is written as an empty
  // list, so the file itself remains.
  write_list(path, unique_in_place(kept));
}

}  // namespace dorv::controller
