#include "analysis/run_journal.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "analysis/run_events.hpp"
#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"
#include "format/names.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;
using core::Json;

namespace {

// The folder of the Asset that holds `path` (a path below `container`),
// by the object files `present` lists; none when no Asset holds it.
std::optional<std::string> asset_folder_of(const std::string& path, const std::string& container,
                                           const std::unordered_set<std::string>& present) {
  for (std::string folder = path;;) {
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    folder.resize(slash);
    if (folder.size() <= container.size()) return std::nullopt;
    if (present.count(folder + "/_asset.json")) return folder;
  }
}

bool made_by_script(const std::filesystem::path& object_file) {
  try {
    const Json asset = core::parse_json(core::read_file(object_file), core::utf8_from_path(object_file));
    const auto creator = asset.find("creator_type");
    return asset.is_object() && creator != asset.end() && *creator == "script";
  } catch (const std::exception&) {
    return false;
  }
}

// Logs in the project's own folder are written without following a link there.
fs::path state_folder(const std::string& project_root) {
  return core::path_from_utf8(project_root) / format::state_folder_name;
}

std::string plural(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::string summary_line(const RunSummary& summary) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", summary.seconds);
  const std::string up_to_date = summary.up_to_date ? std::to_string(summary.up_to_date) + " up to date, " : "";
  return plural(summary.ran, "script") + " ran, " + std::to_string(summary.failed) + " failed, " +
         std::to_string(summary.skipped) + " skipped in " + plural(summary.containers, "Container") + ", " +
         up_to_date + seconds;
}

RunJournal::RunJournal(JournalOptions options) : options_(std::move(options)) {}

void RunJournal::begin(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                       const runners::RunOptions& options) {
  // Before anything else: a refused events file leaves the run with nothing made.
  if (options_.events) options_.events->open(*db);
  db_ = std::move(db);
  root_ = db_->root();
  project_root_ = analysis::project_root(*db_);
  std::optional<StatusInputs> inputs;
  if (options_.inputs) {
    inputs = options_.inputs->get();
    options_.inputs.reset();
    if (inputs->project_root != project_root_) inputs.reset();
  }
  if (inputs) state_ = std::move(inputs->state);
  else if (options_.changed || options_.record) state_ = RunState::load(project_root_);
  digests_.emplace(project_root_, &state_);
  const FolderSnapshot* walked =
      inputs && inputs->relative == relative_to_root(project_root_, root_) ? &inputs->files : nullptr;
  const std::vector<ContainerStatus> statuses =
      options_.changed ? changed_status(db_, root, state_, options.scripts, &*digests_, walked)
                       : planned_containers(db_, root, options.scripts);
  if (options_.record) {
    outside_ = outside_asset_files(*db_, root);
    // DORV_NO_PROVENANCE=1: the state only (the benchmark's side-by-side run).
    const char* off = std::getenv("DORV_NO_PROVENANCE");
    if (!off || std::string(off) != "1") provenance_ = std::make_unique<ProvenanceRecorder>(project_root_, start_);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& status : statuses) {
    for (const auto& child : status.children) parents_[child] = status.id;
    // No log takes the name of a Container's log folder.
    if (options_.log_folder) {
      log_names_.insert(core::utf8_from_path(*options_.log_folder / core::path_from_utf8(status.relative)));
    }
    if (options_.changed && !status.reason) {
      skipped_.insert(status.id);
      counts_.up_to_date += status.scripts.size();
      for (const auto& script : status.scripts) {
        launches_.push_back(Launch{script, status.id, LaunchStatus::up_to_date, std::nullopt, start_, start_, ""});
      }
      continue;
    }
    if (!status.scripts.empty()) {
      Tracked& tracked = tracked_[status.id];
      tracked.relative = status.relative;
      tracked.planned = status.scripts.size();
      order_.push_back(status.id);
    }
  }
  if (options_.log_folder) {
    core::make_state_folders(state_folder(project_root_), *options_.log_folder);
    // At once: it marks the folder as a run's logs, which no snapshot counts.
    log_names_.insert(core::utf8_from_path(*options_.log_folder / run_list_name));
    write_run_list();
  }
  if (options_.events) {
    std::size_t scripts = 0;
    for (const auto& id : order_) scripts += tracked_.at(id).planned;
    options_.events->run_started(root_, order_, scripts);
  }
}

std::vector<FileStamp> RunJournal::stamps_of(const std::string& container_id, const std::string& relative) const {
  const auto outside = outside_.find(container_id);
  return container_stamps(project_root_, container_id, relative,
                          outside == outside_.end() ? std::vector<std::string>() : outside->second);
}

// Read without the lock, as begin() fills the set before any script runs.
bool RunJournal::runs(const std::string& container_id) const { return !skipped_.count(container_id); }

bool RunJournal::admit(const runners::ScriptLaunch& launch) {
  const auto now = std::chrono::system_clock::now();
  // The hash of the script as it runs: an edit while it runs counts as a change next time.
  const std::string hash = options_.record ? content_hash(launch.script_path) : std::string();
  std::unique_lock<std::mutex> lock(mutex_);
  Tracked& tracked = tracked_[launch.container_id];
  if (blocked_.count(launch.container_id)) {
    tracked.held = true;
    ++tracked.ended;
    ++counts_.skipped;
    launches_.push_back(
        Launch{launch.script_id, launch.container_id, LaunchStatus::skipped, std::nullopt, now, now, ""});
    if (options_.events) options_.events->script_skipped(launch.container_id, launch.script_id);
    return false;
  }
  ++counts_.ran;
  if (ran_containers_.insert(launch.container_id).second) ++counts_.containers;
  if (options_.record) tracked.ran.emplace_back(relative_to_root(project_root_, launch.script_id), hash);
  launches_.push_back(Launch{launch.script_id, launch.container_id, LaunchStatus::running, std::nullopt, now, now,
                             options_.log_folder ? log_path(tracked, launch.script_id) : std::string()});
  if (options_.events) options_.events->script_started(launch.container_id, launch.script_id, launches_.back().log);
  // The files as they stand before the Container's first script starts: an
  // edit while its scripts run is a change for the next run.
  if (options_.record && !tracked.stamping) {
    tracked.stamping = true;
    const std::string relative = tracked.relative;
    lock.unlock();
    std::vector<FileStamp> before;
    try {
      before = stamps_of(launch.container_id, relative);
    } catch (...) {
      // Not recorded, and no other script of it waits for the files.
      lock.lock();
      tracked_[launch.container_id].before.emplace();
      tracked_[launch.container_id].held = true;
      stamped_.notify_all();
      throw;
    }
    lock.lock();
    tracked_[launch.container_id].before = std::move(before);
    stamped_.notify_all();
  } else if (options_.record) {
    // Another script of the Container starts only once the files are taken as they were.
    stamped_.wait(lock, [&] { return tracked_[launch.container_id].before.has_value(); });
  }
  return true;
}

void RunJournal::prepare(runners::ScriptLaunch& launch) {
  if (!provenance_) return;
  std::string relative, hash;
  std::optional<std::vector<FileStamp>> stamps;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Tracked& tracked = tracked_[launch.container_id];
    relative = tracked.relative;
    const std::string key = relative_to_root(project_root_, launch.script_id);
    for (auto it = tracked.ran.rbegin(); it != tracked.ran.rend(); ++it) {
      if (it->first == key) {
        hash = it->second;
        break;
      }
    }
    // The first script starts on the files as taken for the record; a later one on them as they are then.
    if (tracked.prepared++ == 0 && tracked.before) stamps = tracked.before;
  }
  try {
    if (!stamps) stamps = stamps_of(launch.container_id, relative);
    provenance_->prepare(launch, relative, *stamps, hash, *digests_);
  } catch (const std::exception& e) {
    // The script runs all the same, without a record.
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back("The provenance of what " + relative_to_root(project_root_, launch.script_id) +
                       " makes is not recorded: " + e.what());
  }
}

// Reserves the name it returns, so the lock must be held. With build.sh and build.py in one
// Container, the first gets "build.log" and the second "build-2.log".
std::string RunJournal::log_path(const Tracked& tracked, const std::string& script_id) {
  const fs::path folder = *options_.log_folder / core::path_from_utf8(tracked.relative);
  const std::string stem = core::utf8_from_path(core::path_from_utf8(script_id).stem());
  // Two scripts of one name in one Container (or one script listed twice) get a log each.
  std::string path = core::utf8_from_path(folder / core::path_from_utf8(stem + ".log"));
  for (int n = 2; !log_names_.insert(path).second; ++n) {
    path = core::utf8_from_path(folder / core::path_from_utf8(stem + "-" + std::to_string(n) + ".log"));
  }
  return path;
}

RunJournal::Launch* RunJournal::find_launch(const std::string& script_id, const std::string& container_id,
                                            LaunchStatus status) {
  for (auto it = launches_.rbegin(); it != launches_.rend(); ++it) {
    if (it->script == script_id && it->container == container_id && it->status == status) return &*it;
  }
  return nullptr;
}

void RunJournal::ended(const runners::ScriptLaunch& launch, const runners::ScriptResult* result) {
  std::string log;
  bool last = false;
  double seconds = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Launch* entry = find_launch(launch.script_id, launch.container_id, LaunchStatus::running)) {
      entry->status = LaunchStatus::succeeded;
      entry->end = std::chrono::system_clock::now();
      if (result) entry->exit_code = result->returncode;
      log = entry->log;
      seconds = std::chrono::duration<double>(entry->end - entry->start).count();
    }
    Tracked& tracked = tracked_[launch.container_id];
    last = ++tracked.ended == tracked.planned;
  }
  if (!log.empty()) {
    const fs::path path = core::path_from_utf8(log);
    core::write_state_file(state_folder(project_root_), path,
                           result ? result->output + result->error_output : std::string());
  }
  // After the log is written: a reader told of the end finds it complete.
  if (options_.events) {
    options_.events->script_ended(launch.container_id, launch.script_id,
                                  result ? std::optional<int>(result->returncode) : std::nullopt, seconds, log);
  }
  if (provenance_) provenance_->ended(launch, result ? std::optional<int>(result->returncode) : std::nullopt);
  // The files as they stand when the Container's last script ended, before
  // its parent's scripts start: what its scripts made is part of its result.
  if (last && options_.record) {
    std::string relative;
    std::vector<FileStamp> before;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Tracked& tracked = tracked_[launch.container_id];
      relative = tracked.relative;
      if (!tracked.before || tracked.failed) return;
      before = *tracked.before;
    }
    std::vector<DigestedStamp> recorded = recorded_files(relative, before, stamps_of(launch.container_id, relative));
    std::lock_guard<std::mutex> lock(mutex_);
    tracked_[launch.container_id].recorded = std::move(recorded);
  }
}

std::vector<DigestedStamp> RunJournal::recorded_files(const std::string& relative, const std::vector<FileStamp>& before,
                                                      const std::vector<FileStamp>& after) {
  std::unordered_map<std::string, const FileStamp*> earlier;
  for (const FileStamp& stamp : before) earlier.emplace(stamp.path, &stamp);
  std::unordered_set<std::string> present;
  for (const FileStamp& stamp : after) present.insert(stamp.path);
  std::unordered_map<std::string, bool> script_assets;  // by Asset folder
  std::vector<DigestedStamp> recorded;
  recorded.reserve(after.size());
  for (const FileStamp& stamp : after) {
    const auto found = earlier.find(stamp.path);
    if (found == earlier.end() || *found->second == stamp) {
      // New during the run (an output), or untouched.
      recorded.push_back(DigestedStamp{stamp, digests_->of(stamp)});
      continue;
    }
    // Changed while the scripts ran: an output when it lies in an Asset a
    // script made; otherwise an edit from outside, which the next run must see.
    bool output = false;
    if (const auto asset = asset_folder_of(stamp.path, relative, present)) {
      auto known = script_assets.find(*asset);
      if (known == script_assets.end()) {
        const fs::path object = core::path_from_utf8(project_root_) / core::path_from_utf8(*asset) / "_asset.json";
        known = script_assets.emplace(*asset, made_by_script(object)).first;
      }
      output = known->second;
    }
    if (output) {
      recorded.push_back(DigestedStamp{stamp, digests_->of(stamp)});
      continue;
    }
    // Rewritten with the bytes it held before (as recorded): no change at all.
    const FileStamp& was = *found->second;
    if (const auto stored = state_.files.find(was.path);
        stored != state_.files.end() && stored->second.digest != unknown_digest &&
        was.same_stamp(stored->second.size, stored->second.mtime_ns, stored->second.inode)) {
      const std::uint64_t digest = digests_->of(stamp);
      if (digest == stored->second.digest) {
        recorded.push_back(DigestedStamp{stamp, digest});
        continue;
      }
    }
    recorded.push_back(DigestedStamp{*found->second, unknown_digest});
    const std::string container = relative.empty() ? "." : relative;
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(stamp.path + " changed while the scripts of " + container +
                       " ran, and it is in no Asset a script made: the next --changed runs " + container + " again.");
  }
  return recorded;
}

std::vector<std::string> RunJournal::notices() const {
  // Once the records still being written are.
  std::vector<std::string> from_records = provenance_ ? provenance_->notices() : std::vector<std::string>();
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> all = notices_;
  all.insert(all.end(), from_records.begin(), from_records.end());
  return all;
}

void RunJournal::failed(const std::string& script_id, const std::string& container_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Launch* entry = find_launch(script_id, container_id, LaunchStatus::succeeded);
  if (!entry) entry = find_launch(script_id, container_id, LaunchStatus::running);
  // Told twice (by the launcher, then by the evaluator's own rule): counted once.
  if (const Launch* told = find_launch(script_id, container_id, LaunchStatus::failed); told && (!entry || told > entry))
    return;
  ++counts_.failed;
  if (entry) entry->status = LaunchStatus::failed;
  Tracked& tracked = tracked_[container_id];
  tracked.failed = true;
  tracked.failed_keys.push_back(relative_to_root(project_root_, script_id));
  if (!options_.keep_going) return;
  // Their inputs are incomplete: the rest of this Container and everything above it.
  for (std::string id = container_id;;) {
    blocked_.insert(id);
    const auto parent = parents_.find(id);
    if (parent == parents_.end()) break;
    id = parent->second;
  }
}

RunSummary RunJournal::summary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  RunSummary summary = counts_;
  // Counts on until finish() fixes the duration. The steady clock keeps a change of the system
  // time out of it.
  summary.seconds =
      seconds_.value_or(std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start_).count());
  return summary;
}

void RunJournal::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start_).count();
  // Scripts of other branches that a failure left behind.
  for (auto& launch : launches_) {
    if (launch.status == LaunchStatus::running) launch.status = LaunchStatus::unfinished;
  }
  if (options_.record && db_) {
    // Another run may have recorded since this one began.
    if (options_.reload_state) state_ = RunState::load(project_root_);
    bool recorded = false;
    // Stamps whose content proved unchanged (a copy of the project): read from the stamp next time.
    for (const DigestedStamp& file : digests_->refreshed()) {
      state_.refresh(file);
      recorded = true;
    }
    // Children first: a parent's later stamps of the same files win.
    for (const auto& id : order_) {
      const Tracked& tracked = tracked_.at(id);
      if (tracked.failed) {
        state_.record_failure(tracked.relative, tracked.failed_keys);
        recorded = true;
      } else if (!tracked.held && tracked.recorded && tracked.ended == tracked.planned) {
        state_.record_success(tracked.relative, tracked.ran, *tracked.recorded);
        recorded = true;
      }
    }
    // A run that ran nothing leaves the file as it was.
    if (recorded) state_.save(project_root_);
    if (provenance_) provenance_->prune(notices_);
  }
  // Not when the run ended before it began (its folder was never made).
  if (options_.log_folder && db_) write_run_list();
}

void RunJournal::write_run_list() const {
  Json scripts = Json::array();
  for (const auto& launch : launches_) {
    Json entry{{"script", launch.script},
               {"container", launch.container},
               {"status", std::string(name_of(launch.status))},
               {"exit_code", launch.exit_code ? Json(*launch.exit_code) : Json(nullptr)},
               {"start", utc_text(launch.start)},
               {"end", utc_text(launch.end)}};
    if (!launch.log.empty()) entry["log"] = launch.log;
    scripts.push_back(std::move(entry));
  }
  RunSummary summary = counts_;
  summary.seconds = seconds_.value_or(0);
  // Written at the start too: a run killed before finish() must not read as
  // one that ran nothing.
  const std::string said = seconds_ ? summary_line(summary) : std::string(unfinished_run_summary);
  const Json document{{"root", root_},
                      {"start", utc_text(start_)},
                      {"end", utc_text(std::chrono::system_clock::now())},
                      {"summary", said},
                      {"ran", summary.ran},
                      {"failed", summary.failed},
                      {"skipped", summary.skipped},
                      {"up_to_date", summary.up_to_date},
                      {"containers", summary.containers},
                      {"scripts", std::move(scripts)}};
  core::write_state_file(state_folder(project_root_), *options_.log_folder / run_list_name,
                         core::dump_project_json(document));
}

}  // namespace dorv::analysis
