/*
 * Decides which Containers have to run again, by comparing scripts and files on disk with what
 * earlier runs recorded in the project's state file. RunState loads, updates and saves those
 * records; Digests supplies file contents as digests and reads a file only when its stamp does not
 * settle the matter. changed_status goes through the planned Containers, children before parents,
 * and gives each the first reason it finds. A Container's files are summed up in one number, the
 * sum of entry_hash over them, which record_success and changed_status must compute alike, or
 * everything looks changed.
 */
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
#include "core/state_folder.hpp"
#include "format/edit_lock.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;
using core::Json;

namespace {

// 2: each file's stamp with its inode and content digest.
constexpr int state_version = 2;

std::string hex(std::uint64_t value) { return digest_text(value); }

// Throws on text that does not start with a hex number or exceeds 64 bits; load turns that into
// its ValueError.
std::uint64_t from_hex(const std::string& text) { return std::stoull(text, nullptr, 16); }

// The state is read with the unordered reader: a map of 100,000 file stamps
// keeps its order by itself, and the ordered one searches every key on insert.
using StateJson = nlohmann::json;

RunState parse_state(const StateJson& document) {
  RunState state;
  if (!document.is_object()) throw std::runtime_error("unknown layout");
  // A document without a version gets 0 and is refused below.
  const int version = document.value("version", 0);
  if (version != 1 && version != state_version) throw std::runtime_error("unknown layout");
  for (const auto& [container, scripts] : document.at("containers").items()) {
    auto& records = state.containers[container];
    for (const auto& [key, value] : scripts.items()) {
      records[key] = ScriptRecord{value.at("hash").get<std::string>(), from_hex(value.at("tree").get<std::string>()),
                                  value.at("failed").get<bool>()};
    }
  }
  // Optional, since save leaves the key out when no Container is stale.
  if (const auto stale = document.find("stale"); stale != document.end()) {
    for (const auto& [container, file] : stale->items()) state.stale[container] = file.get<std::string>();
  }
  // Sorted keys: each one goes in at the end. An older state has stamps
  // without digests: each file is read once more, and its Container runs.
  for (const auto& [path, stamp] : document.at("files").items()) {
    // With unknown_digest a matching stamp is not enough: Digests::of and file_difference both go
    // on to the content.
    StoredFile file{stamp.at(0).get<std::int64_t>(), stamp.at(1).get<std::int64_t>(), 0, unknown_digest};
    if (version >= 2) {
      file.inode = stamp.at(2).get<std::uint64_t>();
      file.digest = digest_from_text(stamp.at(3).get<std::string>());
    }
    state.files.emplace_hint(state.files.end(), path, file);
  }
  return state;
}

// Nesting is bounded as in every file read from disk; counted in one pass
// before parsing, so the parser needs no callback.
void check_depth(const std::string& text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string. Brackets inside strings
      // do not count: {"a":"[["} has depth 1.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > core::max_json_depth) throw std::runtime_error("nesting too deep");
    } else if (c == ']' || c == '}') {
      // May go below zero on unbalanced text; the parser rejects that afterwards.
      --depth;
    }
  }
}

StateJson read_state(const fs::path& path) {
  const std::string text = core::read_file(path);
  // Has to come before the parse, which is what deep nesting would strain.
  check_depth(text);
  return StateJson::parse(text);
}

// Everything in `files` below `folder` ("" for the root): one range of the sorted map.
template <typename Map>
auto below_range(Map& files, const std::string& folder) {
  if (folder.empty()) return std::make_pair(files.begin(), files.end());
  // '/' + 1 == '0': every path "folder/..." sorts between these two.
  return std::make_pair(files.lower_bound(folder + "/"), files.lower_bound(folder + "0"));
}

// Spreads the bits so that sums of hashes of similar entries do not cancel out.
std::uint64_t mix(std::uint64_t x) {
  // Each step can be undone, so two different inputs never give the same result.
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

// The path is part of the hash, so two files that swap contents change the sum even though the set
// of digests stays the same. Changing this function makes the recorded trees of all earlier runs
// mismatch.
std::uint64_t entry_hash(const std::string& path, std::uint64_t digest) {
  std::uint64_t hash = 14695981039346656037ull;
  // The cast keeps bytes above 127 the same where char is signed and where it is not.
  for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return mix(hash ^ mix(digest));
}

fs::path RunState::file(const std::string& project_root) {
  return core::path_from_utf8(project_root) / ".dorv" / "state.json";
}

RunState RunState::load(const std::string& project_root) {
  const fs::path path = file(project_root);
  std::error_code error;
  // Looks at the entry itself, not at a link's target, so a dangling link goes on to the read
  // instead of passing for a project without state. With no file the state is empty, and each
  // script counts as never run.
  if (!fs::exists(fs::symlink_status(path, error))) return {};
  try {
    return parse_state(read_state(path));
  } catch (const std::exception& e) {
    throw core::ValueError("The run state " + core::utf8_from_path(path) + " cannot be read (" + e.what() +
                           "); delete it to run every script again.");
  }
}

void RunState::save(const std::string& project_root) const {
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
  for (const auto& [path, file] : files) {
    // The order is the one parse_state reads by position: size, time, inode, digest. A change here
    // needs a new state_version.
    files_json.emplace(path, StateJson::array({file.size, file.mtime_ns, file.inode, hex(file.digest)}));
  }
  StateJson document = StateJson::object();
  document["version"] = state_version;
  document["containers"] = std::move(containers_json);
  document["files"] = std::move(files_json);
  if (!stale.empty()) {
    StateJson stale_json = StateJson::object();
    for (const auto& [container, file] : stale) stale_json[container] = file;
    document["stale"] = std::move(stale_json);
  }
  const fs::path path = file(project_root);
  // Written on one line with non-ASCII characters escaped.
  core::StateFolder(path.parent_path()).write_file(path.filename(), document.dump(-1, ' ', true));
}

void RunState::record_success(const std::string& container,
                              const std::vector<std::pair<std::string, std::string>>& scripts,
                              const std::vector<DigestedStamp>& stamps) {
  std::uint64_t tree = 0;
  // Addition wraps and does not depend on order, so the stamps may come in any order. A missing
  // outside file is added too, as changed_status adds one for it, although it gets no entry in the
  // map below.
  for (const DigestedStamp& file : stamps) tree += entry_hash(file.stamp.path, file.digest);
  auto& records = containers[container];
  // Only the scripts given are replaced; records of the Container's other scripts keep their older
  // tree and are judged by that.
  for (const auto& [key, hash] : scripts) records[key] = ScriptRecord{hash, tree, false};
  stale.erase(container);
  // A file below a Container recorded earlier that now reads otherwise (or
  // is new, or gone): that Container's own record no longer stands for its files.
  const auto mark_stale = [&](const std::string& path) {
    // emplace keeps the first path noted for a Container, so an earlier unresolved change is not
    // overwritten.
    if (const auto owner = owning_container(path, container)) stale.emplace(*owner, path);
  };
  std::unordered_set<std::string> now;
  for (const DigestedStamp& file : stamps) {
    now.insert(file.stamp.path);
    const auto found = files.find(file.stamp.path);
    // Compared with the map as it was before this run, so this has to finish before the entries
    // are erased and written anew. Two unknown digests are equal numbers but prove nothing, hence
    // the last test.
    if (found == files.end() || found->second.digest != file.digest || file.digest == unknown_digest) {
      mark_stale(file.stamp.path);
    }
  }
  {
    const auto [first, last] = below_range(files, container);
    for (auto it = first; it != last; ++it) {
      // Recorded before and not among the stamps now: the file is gone.
      if (!now.count(it->first)) mark_stale(it->first);
    }
  }
  const auto [first, last] = below_range(files, container);
  // The whole subtree is dropped before the new stamps go in, so entries of deleted files do not
  // linger.
  files.erase(first, last);
  for (const DigestedStamp& file : stamps) {
    if (file.stamp.size < 0) continue;  // a missing outside file: absent from the map too
    files[file.stamp.path] = StoredFile{file.stamp.size, file.stamp.mtime_ns, file.stamp.inode, file.digest};
  }
}

// The nearest recorded Container strictly below `container` that holds the file. For "a/b/c/f"
// under "a" it tries "a/b/c", then "a/b", and stops at "a", whose record was just renewed. Nothing
// when the file belongs to `container` directly or lies outside it.
std::optional<std::string> RunState::owning_container(const std::string& path, const std::string& container) const {
  const auto strictly_below = [&](const std::string& folder) {
    if (container.empty()) return !folder.empty();
    // The slash test keeps "ab/c" from passing as a folder below "a".
    return folder.size() > container.size() + 1 && folder.compare(0, container.size(), container) == 0 &&
           folder[container.size()] == '/';
  };
  for (std::string folder = path; !folder.empty();) {
    const auto slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    if (!strictly_below(folder)) break;
    if (containers.count(folder)) return folder;
  }
  return std::nullopt;
}

// Hash and tree stay as they were, since changed_status looks at the failed flag first. A script
// without a record gets one here, and so reads as failed rather than never run.
void RunState::record_failure(const std::string& container, const std::vector<std::string>& scripts) {
  auto& records = containers[container];
  for (const auto& key : scripts) records[key].failed = true;
}

void RunState::refresh(const DigestedStamp& file) {
  const auto found = files.find(file.stamp.path);
  // Only while the record still stands for that content.
  if (found == files.end() || found->second.digest != file.digest) return;
  // Only the stamp really changes. A file touched without an edit thus matches by stamp next time
  // and need not be read.
  found->second = StoredFile{file.stamp.size, file.stamp.mtime_ns, file.stamp.inode, file.digest};
}

// The state is not copied: it has to outlive this object and must not change while threads call
// of, because the mutex guards only the results kept here.
Digests::Digests(std::string project_root, const RunState* state, DigestLimits limits)
    : project_root_(std::move(project_root)), state_(state), limits_(limits) {}

// Goes from cheap to costly: a missing file has a fixed digest, then comes the recorded digest if
// the stamp still matches, then one read earlier through this object, and last the file itself.
std::uint64_t Digests::of(const FileStamp& stamp) {
  if (stamp.size < 0) return missing_digest;
  const StoredFile* stored = nullptr;
  if (state_) {
    const auto found = state_->files.find(stamp.path);
    if (found != state_->files.end()) stored = &found->second;
  }
  if (stored && stored->digest != unknown_digest && stamp.same_stamp(stored->size, stored->mtime_ns, stored->inode)) {
    return stored->digest;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = read_.find(stamp.path);
    // The whole stamp has to match, so a file that changed between two calls is read again.
    if (found != read_.end() && found->second.first == stamp) return found->second.second;
  }
  const fs::path given = core::path_from_utf8(stamp.path);
  // Paths are relative to the project except for files outside it, which relative_to_root leaves
  // as given.
  const fs::path file = given.is_absolute() ? given : core::path_from_utf8(project_root_) / given;
  // Read without holding the mutex, so one large file does not stop other threads. Two threads may
  // then read the same file; the later result replaces the earlier.
  const std::uint64_t digest = file_digest(core::utf8_from_path(file), limits_);
  std::lock_guard<std::mutex> lock(mutex_);
  read_[stamp.path] = {stamp, digest};
  // New stamp, same content: what RunState::refresh can take to bring the record up to date.
  if (stored && stored->digest == digest) refreshed_.push_back(DigestedStamp{stamp, digest});
  return digest;
}

std::vector<DigestedStamp> Digests::refreshed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refreshed_;
}

std::size_t Digests::reads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts paths, not reads: a file read twice under different stamps counts once.
  return read_.size();
}

// Gathers what can be had without the database. The project root is worked out from the folder
// alone here, so changed_status checks it against the database's before using any of this.
StatusInputs read_status_inputs(const std::string& root) {
  StatusInputs inputs;
  const std::string folder = core::normalize_lexically(root, core::host_os());
  inputs.project_root = core::utf8_from_path(format::project_root_of(core::path_from_utf8(folder)));
  inputs.relative = relative_to_root(inputs.project_root, folder);
  inputs.state = RunState::load(inputs.project_root);
  inputs.files = snapshot_all_folders(folder, inputs.relative);
  return inputs;
}

std::vector<ContainerStatus> changed_status(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                                            StatusInputs& inputs, const runners::ScriptSelection& scripts,
                                            Digests* digests) {
  const std::string project = project_root(*db);
  // The walk's paths are relative to the other root and would match nothing in the new state, so
  // the walk is dropped along with the old state. The caller's inputs are updated in place.
  if (inputs.project_root != project) {
    inputs.project_root = project;
    inputs.state = RunState::load(project);
    return changed_status(std::move(db), root, inputs.state, scripts, digests);
  }
  // The walk serves only if it started at the folder the database covers; otherwise a fresh one is
  // made.
  const bool same_files = inputs.relative == relative_to_root(project, db->root());
  return changed_status(std::move(db), root, inputs.state, scripts, digests, same_files ? &inputs.files : nullptr);
}

std::string project_root(const store::LocalDB& db) {
  if (const auto top = db.root_container()) return top->get_project_root();
  return db.root();
}

// Works on the text of the paths alone, without the disk. Under "/p", "/p/a/b" gives "a/b" and
// "/p" gives "", the key of the root Container. "/q/x" would give "../q/x" and is returned
// unchanged, so files outside the project keep their own path as key.
std::string relative_to_root(const std::string& root, const std::string& path) {
  const fs::path relative = core::path_from_utf8(path).lexically_relative(core::path_from_utf8(root));
  const std::u8string generic = relative.generic_u8string();
  const std::string text(generic.begin(), generic.end());
  if (text.empty() || text == ".." || text.rfind("../", 0) == 0) return path;
  return text == "." ? std::string() : text;
}

namespace {

// The first difference between the files now (`files`: below `folder` and
// the Asset data files elsewhere) and as last recorded; a changed stamp is a
// change only when the content differs too.
std::optional<Reason> file_difference(const RunState& state, const std::string& folder,
                                      const std::vector<FileStamp>& files, Digests& digests) {
  std::unordered_set<std::string> present;
  for (const FileStamp& stamp : files) {
    present.insert(stamp.path);
    const auto found = state.files.find(stamp.path);
    if (found == state.files.end()) {
      if (stamp.size < 0) continue;  // missing then and now
      return Reason{"file added", stamp.path};
    }
    const StoredFile& stored = found->second;
    // In the map but not on disk. Only outside files get here; a file missing inside the folder
    // has no stamp and is found by the second loop.
    if (stamp.size < 0) return Reason{"file removed", stamp.path};
    if (stamp.same_stamp(stored.size, stored.mtime_ns, stored.inode) && stored.digest != unknown_digest) continue;
    // The stamp moved or the digest is unknown, so the content decides.
    if (digests.of(stamp) != stored.digest) return Reason{"file changed", stamp.path};
  }
  const auto [first, last] = below_range(state.files, folder);
  for (auto it = first; it != last; ++it) {
    if (!present.count(it->first)) return Reason{"file removed", it->first};
  }
  return std::nullopt;
}

// Strict on both sides: a folder is not inside itself, and "/p/ab" is not inside "/p/a".
bool inside(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  const char next = path[folder.size()];
  return next == '/' || (core::host_os() == core::Os::windows && next == '\\');
}

// Fills `out` from the bottom up: a Container's list is its own Assets' outside files plus those
// of its children that lie outside it as well.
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
      // A file in "/p/a" used by an Asset of "/p/a/b" is outside for the child but not for "/p/a",
      // whose own walk covers it.
      if (!inside(file, container.path())) files.push_back(file);
    }
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  out[container.path()] = std::move(files);
}

// Works only if the children's reasons are already settled, which is why the plan's order matters.
// Children that are not in the plan are passed over. As each parent takes over a child's state,
// one changed leaf reaches all planned Containers above it.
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

// The same two groups of files that changed_status adds up for a Container, so a tree recorded
// from these stamps can match there.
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
  std::unordered_map<std::string, const store::LocalContainer*> containers;
  for (const auto& object : db->containers().objects()) {
    containers.emplace(object->id(), static_cast<const store::LocalContainer*>(object.get()));
  }
  const std::string project = project_root(*db);
  std::vector<ContainerStatus> statuses;
  for (const auto& planned : evaluation_plan(root, hooks, scripts)) {
    ContainerStatus status{planned.id, relative_to_root(project, planned.id), {}, {}, std::nullopt};
    for (const auto& group : planned.groups) {
      // Flattened in the plan's order, which decides the script named in a reason when several
      // would qualify.
      status.scripts.insert(status.scripts.end(), group.script_ids.begin(), group.script_ids.end());
    }
    // From the store itself: a Container's record as the hooks give it is a copy of all of it.
    if (const auto found = containers.find(planned.id); found != containers.end()) {
      for (const auto& child : found->second->children()) status.children.push_back(child->path());
    } else {
      for (const auto& child : runners::to_container(hooks.get_container(planned.id)).children()) {
        // Brought to the same form as the ids, or child_reason would not find these children in
        // its index.
        status.children.push_back(core::normalize_lexically(child, core::host_os()));
      }
    }
    statuses.push_back(std::move(status));
  }
  return statuses;
}

std::vector<ContainerStatus> changed_status(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                                            const RunState& state, const runners::ScriptSelection& scripts,
                                            Digests* shared_digests, const FolderSnapshot* walked) {
  std::vector<ContainerStatus> statuses = planned_containers(db, root, scripts);
  const std::string project = project_root(*db);
  std::optional<Digests> own_digests;
  if (!shared_digests) own_digests.emplace(project, &state);
  Digests& digests = shared_digests ? *shared_digests : *own_digests;
  std::vector<std::string> wanted;
  for (const auto& status : statuses) {
    // Containers without scripts have no record to compare files with; their state comes from
    // their children.
    if (!status.scripts.empty()) wanted.push_back(status.relative);
  }
  // The subtree the status is asked for, not the whole project.
  FolderSnapshot taken;
  if (!walked) taken = snapshot_folder(db->root(), relative_to_root(project, db->root()), wanted);
  const FolderSnapshot& snapshot = walked ? *walked : taken;
  // Each file's share of its Containers' digests, taken once.
  std::vector<std::optional<std::uint64_t>> entries(snapshot.files.size());
  // Nested Containers share files: "a/b/f" counts for "a/b", for "a" and for the root. The cache
  // makes its digest and hash once, and only if some Container gets as far as comparing files.
  const auto entry_of = [&](const FolderSnapshot& source, std::vector<std::optional<std::uint64_t>>& cache,
                            std::size_t i) {
    if (!cache[i]) cache[i] = entry_hash(source.files[i].path, digests.of(source.files[i]));
    return *cache[i];
  };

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
      const std::string key = relative_to_root(project, script);
      const ScriptRecord* record = nullptr;
      if (records != state.containers.end()) {
        const auto found = records->second.find(key);
        if (found != records->second.end()) record = &found->second;
      }
      if (!record) {
        // The project-relative key is also what record_success has to be given, or the script
        // stays "never run".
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
    // Cheaper than comparing files, and enough by itself: a child that runs again may rewrite
    // files this Container depends on.
    if (!status.reason) status.reason = child_reason(status, statuses, index);
    if (!status.reason) {
      // A run further up already recorded the new content in the files map, so comparing with that
      // map would show no change. The note made then is what still tells of it.
      if (const auto stale = state.stale.find(status.relative); stale != state.stale.end()) {
        status.reason = Reason{"file changed", stale->second};
      }
    }
    if (status.reason) continue;
    // Containers reached through a linked folder are not in the subtree's walk.
    auto range = snapshot.folders.find(status.relative);
    FolderSnapshot own;
    std::vector<std::optional<std::uint64_t>> own_entries;
    const FolderSnapshot* source = &snapshot;
    std::vector<std::optional<std::uint64_t>>* cache = &entries;
    if (range == snapshot.folders.end()) {
      own = snapshot_folder(status.id, status.relative);
      own_entries.resize(own.files.size());
      source = &own;
      // The cache goes with its snapshot, because its entries are found by position in that
      // snapshot's files.
      cache = &own_entries;
      range = own.folders.find(status.relative);
    }
    const auto elsewhere = outside.find(status.id);
    const std::vector<FileStamp> extra =
        elsewhere == outside.end() ? std::vector<FileStamp>() : outside_stamps(project, elsewhere->second);
    std::uint64_t digest = 0;
    for (std::size_t i = range->second.begin; i < range->second.end; ++i) digest += entry_of(*source, *cache, i);
    for (const FileStamp& stamp : extra) digest += entry_hash(stamp.path, digests.of(stamp));
    for (const ScriptRecord* record : found_records) {
      // Each script has its own tree, since scripts may have been recorded by different runs. The
      // first mismatch is enough. If the files map then shows no difference, because it has moved
      // on since this record, the Container itself is named, "." for the root.
      if (record->tree == digest) continue;
      std::vector<FileStamp> now(source->files.begin() + static_cast<std::ptrdiff_t>(range->second.begin),
                                 source->files.begin() + static_cast<std::ptrdiff_t>(range->second.end));
      now.insert(now.end(), extra.begin(), extra.end());
      // Every file as the latest record has it: a later run (of a Container
      // above) recorded this one's files after it ran.
      status.reason = file_difference(state, status.relative, now, digests)
                          .value_or(Reason{"file changed", status.relative.empty() ? "." : status.relative});
      break;
    }
  }
  add_unreadable_reasons(*db, statuses);
  return statuses;
}

}  // namespace dorv::analysis
