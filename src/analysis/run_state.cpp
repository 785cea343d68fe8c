#include "analysis/run_state.hpp"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "analysis/evaluation_plan.hpp"
#include "analysis/local_hooks.hpp"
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

bool below(const std::string& path, const std::string& folder) {
  return folder.empty() ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

RunState parse_state(const Json& document) {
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
  for (const auto& [path, stamp] : document.at("files").items()) {
    state.files.emplace(path, std::make_pair(stamp.at(0).get<std::int64_t>(), stamp.at(1).get<std::int64_t>()));
  }
  return state;
}

}  // namespace

fs::path RunState::file(const std::string& root) { return core::path_from_utf8(root) / ".dorv" / "state.json"; }

RunState RunState::load(const std::string& root) {
  const fs::path path = file(root);
  std::error_code error;
  if (!fs::exists(path, error)) return {};
  try {
    return parse_state(core::read_json_file(path));
  } catch (const std::exception& e) {
    throw core::ValueError("The run state " + core::utf8_from_path(path) + " cannot be read (" + e.what() +
                           "); delete it to run every script again.");
  }
}

void RunState::save(const std::string& root) const {
  Json containers_json = Json::object();
  for (const auto& [container, scripts] : containers) {
    Json records = Json::object();
    for (const auto& [key, record] : scripts) {
      records[key] = Json{{"hash", record.hash}, {"tree", hex(record.tree)}, {"failed", record.failed}};
    }
    containers_json[container] = std::move(records);
  }
  // Sorted, so the file reads the same after the same run.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> sorted(files.begin(), files.end());
  Json files_json = Json::object();
  for (const auto& [path, stamp] : sorted) files_json[path] = Json::array({stamp.first, stamp.second});
  const Json document{{"version", state_version}, {"containers", std::move(containers_json)}, {"files", files_json}};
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
  for (auto it = files.begin(); it != files.end();) {
    it = below(it->first, container) ? files.erase(it) : std::next(it);
  }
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

// The first difference between the files now and as last recorded, below `folder`.
std::optional<Reason> file_difference(const RunState& state, const std::string& folder,
                                      const std::vector<FileStamp>& files, std::size_t begin, std::size_t end) {
  std::unordered_set<std::string> present;
  for (std::size_t i = begin; i < end; ++i) {
    const FileStamp& stamp = files[i];
    present.insert(stamp.path);
    const auto found = state.files.find(stamp.path);
    if (found == state.files.end()) return Reason{"file added", stamp.path};
    if (found->second != std::make_pair(stamp.size, stamp.mtime_ns)) return Reason{"file changed", stamp.path};
  }
  std::optional<std::string> removed;
  for (const auto& [path, stamp] : state.files) {
    if (below(path, folder) && !present.count(path) && (!removed || path < *removed)) removed = path;
  }
  if (removed) return Reason{"file removed", *removed};
  return std::nullopt;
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
    for (const ScriptRecord* record : found_records) {
      if (record->tree == range->second.digest) continue;
      status.reason = file_difference(state, status.relative, source->files, range->second.begin, range->second.end)
                          .value_or(Reason{"file changed", ""});
      break;
    }
  }
  return statuses;
}

}  // namespace dorv::analysis
