#include "analysis/run_state.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "analysis/evaluation_plan.hpp"
#include "analysis/local_hooks.hpp"
#include "analysis/unreadable_status.hpp"
#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;
using core::Json;

namespace {

constexpr int state_version = 1;

std::string hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::uint64_t from_hex(const std::string& text) { return std::stoull(text, nullptr, 16); }

// The state is read with the unordered reader: a map of 100,000 file stamps
// keeps its order by itself, and the ordered one searches every key on insert.
using StateJson = nlohmann::json;

RunState parse_state(const StateJson& document) {
  RunState state;
  if (!document.is_object() || document.value("version", 0) != state_version)
    throw std::runtime_error("unknown layout");
  for (const auto& [container, scripts] : document.at("containers").items()) {
    auto& records = state.containers[container];
    for (const auto& [key, value] : scripts.items()) {
      records[key] = ScriptRecord{value.at("hash").get<std::string>(), from_hex(value.at("tree").get<std::string>()),
                                  value.at("failed").get<bool>()};
    }
  }
  // Sorted keys: each one goes in at the end.
  for (const auto& [path, stamp] : document.at("files").items()) {
    state.files.emplace_hint(state.files.end(), path,
                             std::make_pair(stamp.at(0).get<std::int64_t>(), stamp.at(1).get<std::int64_t>()));
  }
  return state;
}

StateJson read_state(const fs::path& path) {
  const std::string text = core::read_file(path);
  // Nesting is bounded as in every file read from disk.
  return StateJson::parse(text, [](int depth, StateJson::parse_event_t, StateJson&) {
    if (depth > core::max_json_depth) throw std::runtime_error("nesting too deep");
    return true;
  });
}

// Everything in `files` below `folder` ("" for the root): one range of the sorted map.
template <typename Map>
auto below_range(Map& files, const std::string& folder) {
  if (folder.empty()) return std::make_pair(files.begin(), files.end());
  // '/' + 1 == '0': every path "folder/..." sorts between these two.
  return std::make_pair(files.lower_bound(folder + "/"), files.lower_bound(folder + "0"));
}

}  // namespace

fs::path RunState::file(const std::string& root) { return core::path_from_utf8(root) / ".dorv" / "state.json"; }

RunState RunState::load(const std::string& root) {
  const fs::path path = file(root);
  std::error_code error;
  if (!fs::exists(path, error)) return {};
  try {
    return parse_state(read_state(path));
  } catch (const std::exception& e) {
    throw core::ValueError("The run state " + core::utf8_from_path(path) + " cannot be read (" + e.what() +
                           "); delete it to run every script again.");
  }
}

void RunState::save(const std::string& root) const {
  StateJson containers_json = StateJson::object();
  for (const auto& [container, scripts] : containers) {
    StateJson records = StateJson::object();
    for (const auto& [key, record] : scripts) {
      records[key] = StateJson{{"hash", record.hash}, {"tree", hex(record.tree)}, {"failed", record.failed}};
    }
    containers_json[container] = std::move(records);
  }
  // Sorted keys, so the file reads the same after the same run.
  StateJson files_json = StateJson::object();
  for (const auto& [path, stamp] : files) {
    files_json.emplace(path, StateJson::array({stamp.first, stamp.second}));
  }
  StateJson document = StateJson::object();
  document["version"] = state_version;
  document["containers"] = std::move(containers_json);
  document["files"] = std::move(files_json);
  const fs::path path = file(root);
  fs::create_directories(path.parent_path());
  core::write_file_atomic(path, document.dump(-1, ' ', true));
}

void RunState::record_success(const std::string& container,
                              const std::vector<std::pair<std::string, std::string>>& scripts,
                              const std::vector<FileStamp>& stamps, std::size_t begin, std::size_t end,
                              std::uint64_t digest) {
  auto& records = containers[container];
  for (const auto& [key, hash] : scripts) records[key] = ScriptRecord{hash, digest, false};
  const auto [first, last] = below_range(files, container);
  files.erase(first, last);
  for (std::size_t i = begin; i < end; ++i) files[stamps[i].path] = {stamps[i].size, stamps[i].mtime_ns};
}

void RunState::record_failure(const std::string& container, const std::vector<std::string>& scripts) {
  auto& records = containers[container];
  for (const auto& key : scripts) records[key].failed = true;
}

std::string relative_to_root(const std::string& root, const std::string& path) {
  const fs::path relative = core::path_from_utf8(path).lexically_relative(core::path_from_utf8(root));
  const std::u8string generic = relative.generic_u8string();
  const std::string text(generic.begin(), generic.end());
  if (text.empty() || text == ".." || text.rfind("../", 0) == 0) return path;
  return text == "." ? std::string() : text;
}

namespace {

// The first difference between the stamps now (`files`: below `folder` and
// the Asset data files elsewhere) and as last recorded.
std::optional<Reason> file_difference(const RunState& state, const std::string& folder,
                                      const std::vector<FileStamp>& files) {
  std::unordered_set<std::string> present;
  for (const FileStamp& stamp : files) {
    present.insert(stamp.path);
    const auto found = state.files.find(stamp.path);
    if (found == state.files.end()) return Reason{stamp.size < 0 ? "file removed" : "file added", stamp.path};
    if (found->second != std::make_pair(stamp.size, stamp.mtime_ns)) {
      return Reason{stamp.size < 0 ? "file removed" : "file changed", stamp.path};
    }
  }
  const auto [first, last] = below_range(state.files, folder);
  for (auto it = first; it != last; ++it) {
    if (!present.count(it->first)) return Reason{"file removed", it->first};
  }
  return std::nullopt;
}

bool inside(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  const char next = path[folder.size()];
  return next == '/' || (core::host_os() == core::Os::windows && next == '\\');
}

void collect_outside(const store::LocalContainer& container, OutsideFiles& out) {
  std::vector<std::string> files;
  for (const auto& asset : container.assets()) {
    const core::Json* file = asset->find("file");
    if (file && file->is_string() && !inside(file->get_ref<const std::string&>(), container.path())) {
      files.push_back(file->get<std::string>());
    }
  }
  for (const auto& child : container.children()) {
    collect_outside(*child, out);
    for (const auto& file : out[child->path()]) {
      if (!inside(file, container.path())) files.push_back(file);
    }
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  out[container.path()] = std::move(files);
}

std::optional<Reason> child_reason(const ContainerStatus& status, const std::vector<ContainerStatus>& statuses,
                                   const std::unordered_map<std::string, std::size_t>& index) {
  for (const auto& child : status.children) {
    const auto found = index.find(child);
    if (found != index.end() && statuses[found->second].reason) {
      return Reason{"child out of date", statuses[found->second].relative};
    }
  }
  return std::nullopt;
}

}  // namespace

OutsideFiles outside_asset_files(const store::LocalDB& db, const std::string& root) {
  OutsideFiles out;
  if (const auto top = db.find_container(root)) collect_outside(*top, out);
  return out;
}

std::vector<FileStamp> outside_stamps(const std::string& project_root, const std::vector<std::string>& files) {
  std::vector<FileStamp> stamps;
  for (const auto& file : files) stamps.push_back(stamp_file(file, relative_to_root(project_root, file)));
  return stamps;
}

std::vector<FileStamp> container_stamps(const std::string& project_root, const std::string& folder,
                                        const std::string& relative, const std::vector<std::string>& outside) {
  FolderSnapshot snapshot = snapshot_folder(folder, relative);
  std::vector<FileStamp> stamps = std::move(snapshot.files);
  for (FileStamp& stamp : outside_stamps(project_root, outside)) stamps.push_back(std::move(stamp));
  return stamps;
}

std::vector<ContainerStatus> planned_containers(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                                                const runners::ScriptSelection& scripts) {
  runners::Hooks hooks;
  hooks.get_container = local_get_container(db);
  hooks.get_script_info = local_get_script_info(db);
  std::vector<ContainerStatus> statuses;
  for (const auto& planned : evaluation_plan(root, hooks, scripts)) {
    ContainerStatus status{planned.id, relative_to_root(db->root(), planned.id), {}, {}, std::nullopt};
    for (const auto& group : planned.groups) {
      status.scripts.insert(status.scripts.end(), group.script_ids.begin(), group.script_ids.end());
    }
    for (const auto& child : runners::to_container(hooks.get_container(planned.id)).children()) {
      status.children.push_back(core::normalize_lexically(child, core::host_os()));
    }
    statuses.push_back(std::move(status));
  }
  return statuses;
}

std::vector<ContainerStatus> changed_status(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                                            const RunState& state, const runners::ScriptSelection& scripts) {
  std::vector<ContainerStatus> statuses = planned_containers(db, root, scripts);
  const std::string& project_root = db->root();
  std::vector<std::string> wanted;
  for (const auto& status : statuses) {
    if (!status.scripts.empty()) wanted.push_back(status.relative);
  }
  FolderSnapshot snapshot = snapshot_folder(project_root, "", wanted);

  const OutsideFiles outside = outside_asset_files(*db, root);
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < statuses.size(); ++i) index.emplace(statuses[i].id, i);
  std::unordered_map<std::string, std::string> hashes;  // a script shared by many Containers is read once

  // Reasons in order: the Container's own record, then its children (which
  // finish first, so theirs are known), then its files.
  for (auto& status : statuses) {
    if (status.scripts.empty()) {
      status.reason = child_reason(status, statuses, index);
      continue;
    }
    const auto records = state.containers.find(status.relative);
    std::vector<const ScriptRecord*> found_records;
    for (const auto& script : status.scripts) {
      const std::string key = relative_to_root(project_root, script);
      const ScriptRecord* record = nullptr;
      if (records != state.containers.end()) {
        const auto found = records->second.find(key);
        if (found != records->second.end()) record = &found->second;
      }
      if (!record) {
        status.reason = Reason{"never run", key};
      } else if (record->failed) {
        status.reason = Reason{"last run failed", key};
      } else {
        auto hash = hashes.find(script);
        if (hash == hashes.end()) hash = hashes.emplace(script, content_hash(script)).first;
        if (hash->second != record->hash) status.reason = Reason{"script changed", key};
      }
      if (status.reason) break;
      found_records.push_back(record);
    }
    if (!status.reason) status.reason = child_reason(status, statuses, index);
    if (status.reason) continue;
    // Containers reached through a linked folder are not in the root's walk.
    auto range = snapshot.folders.find(status.relative);
    FolderSnapshot own;
    const FolderSnapshot* source = &snapshot;
    if (range == snapshot.folders.end()) {
      own = snapshot_folder(status.id, status.relative);
      source = &own;
      range = own.folders.find(status.relative);
    }
    const auto elsewhere = outside.find(status.id);
    const std::vector<FileStamp> extra =
        elsewhere == outside.end() ? std::vector<FileStamp>() : outside_stamps(project_root, elsewhere->second);
    std::uint64_t digest = range->second.digest;
    for (const FileStamp& stamp : extra) digest += stamp_hash(stamp);
    for (const ScriptRecord* record : found_records) {
      if (record->tree == digest) continue;
      std::vector<FileStamp> now(source->files.begin() + static_cast<std::ptrdiff_t>(range->second.begin),
                                 source->files.begin() + static_cast<std::ptrdiff_t>(range->second.end));
      now.insert(now.end(), extra.begin(), extra.end());
      status.reason = file_difference(state, status.relative, now).value_or(Reason{"file changed", ""});
      break;
    }
  }
  add_unreadable_reasons(*db, statuses);
  return statuses;
}

}  // namespace dorv::analysis
