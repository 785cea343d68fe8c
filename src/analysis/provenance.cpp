/*
 * Records what each Asset a script makes was made from, and later tells whether that still holds.
 * During a run, prepare() notes a script's inputs and gives the script a note path through its
 * environment; ended() queues the finished launch, and a writer thread turns the script's note
 * into one JSON record per Asset in the state folder. prune() then drops records of Assets that
 * are gone. mutex_ guards the launches, folder listings, state folder and recorded Assets, while
 * queue_mutex_ guards the queue, its counts and the notices. The free functions read a record
 * back, compare it with the disk and put the result into words.
 */
#include "analysis/provenance.hpp"

#include <xxhash.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "analysis/content_digest.hpp"
#include "analysis/run_events.hpp"
#include "analysis/run_state.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"
#include "core/terminal_text.hpp"
#include "core/version.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"
#include "format/stored_paths.hpp"
#include "format/uuid4.hpp"
#include "store/provenance_note.hpp"

#ifdef _WIN32
#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace dorv::analysis {
namespace fs = std::filesystem;
using core::Json;

namespace {

// Relative to the state folder, like the note path a script is given.
const std::string notes_folder = std::string(provenance_folder_name) + "/notes";

fs::path state_path(const std::string& project_root) {
  return core::path_from_utf8(project_root) / format::state_folder_name;
}

// Records are read only from a project that keeps a state folder.
bool has_state_folder(const std::string& project_root) {
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as
  // present. A status that cannot be had counts as absent.
  std::error_code error;
  return fs::exists(fs::symlink_status(state_path(project_root), error));
}

// Empty when the system gives no name; the summary then leaves out the host.
std::string host_name() {
#ifdef _WIN32
  const char* name = std::getenv("COMPUTERNAME");
  return name ? name : "";
#else
  // The zeroed buffer and the length one short of its size keep the last byte zero, so a name cut
  // off at the limit still ends properly.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
#endif
}

// "a/b" gives "a", and "a" gives "", which stands for the project root.
std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// An empty folder must not add a slash: "/name" would be an absolute path and absolute_in() would
// no longer put it below the project.
std::string join(const std::string& folder, const char* name) { return folder.empty() ? name : folder + "/" + name; }

// The folder of the Asset that holds `path` (below `container`), by the object files `present` lists.
std::string asset_folder_of(const std::string& path, const std::string& container,
                            const std::unordered_set<std::string>& present) {
  // Climbs one folder per pass, so the nearest Asset folder wins. With container "C" and path
  // "C/A/sub/x.bin" it tries "C/A/sub", then "C/A"; if neither has an object file listed, "C" is
  // no longer than the container and the answer is empty.
  for (std::string folder = path;;) {
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos) return "";
    folder.resize(slash);
    if (folder.size() <= container.size()) return "";
    if (present.count(folder + "/" + format::asset_file_name)) return folder;
  }
}

// The Container that holds the Asset folder `asset`.
std::string container_of(const std::string& asset, const std::unordered_set<std::string>& present) {
  // Ends because parent_of() shortens the path down to "". An empty result therefore means the
  // project root, whether or not its object file is listed.
  for (std::string folder = parent_of(asset);; folder = parent_of(folder)) {
    if (present.count(join(folder, format::container_file_name)) || folder.empty()) return folder;
  }
}

// An absolute path is kept as it is, so an input recorded that way is found without the project
// root being put before it.
fs::path absolute_in(const std::string& project_root, const std::string& path) {
  const fs::path given = core::path_from_utf8(path);
  return given.is_absolute() ? given : core::path_from_utf8(project_root) / given;
}

// A file that is absent, unreadable, malformed or holds something other than an object gives
// nullopt alike; callers cannot tell these apart.
std::optional<Json> read_object(const fs::path& file) {
  try {
    Json value = core::parse_json(core::read_file(file), core::utf8_from_path(file));
    if (value.is_object()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The default is a Json and not a string, so a creator_type of another type compares unequal
// instead of throwing. An object file that cannot be read counts as not made by a script, which
// keeps the Asset among the inputs.
bool made_by_script(const std::string& project_root, const std::string& asset) {
  const auto object = read_object(absolute_in(project_root, join(asset, format::asset_file_name)));
  return object && object->value("creator_type", Json()) == "script";
}

// A missing key and a value that is no string both give "", so records with odd content can be
// read without type errors.
std::string text_of(const Json& value, const char* key) {
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
// name.
bool is_project_file(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name == format::asset_file_name || name == format::container_file_name || name == format::scripts_file_name;
}

// The inputs a person asks about: the data files of Assets (not the project's own object files).
std::vector<std::string> data_inputs(const Json& record) {
  std::vector<std::string> paths;
  for (const auto& input : record_list(record, "inputs")) {
    if (!input.is_object()) continue;
    const std::string path = text_of(input, "path");
    if (!text_of(input, "asset").empty() && !is_project_file(path)) paths.push_back(path);
  }
  return paths;
}

// plural(1, "file") is "1 file" and plural(0, "file") is "0 files". The noun must be one that
// takes a plain s.
std::string plural(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

// The result refers into `record`, or to a shared empty array when the key is missing or holds no
// array. The record must outlive it, so do not pass a temporary and keep the reference.
const Json& record_list(const Json& record, const char* key) {
  static const Json empty = Json::array();
  const auto found = record.is_object() ? record.find(key) : record.end();
  return record.is_object() && found != record.end() && found->is_array() ? *found : empty;
}

// The same contract as record_list(), for objects: the reference lives no longer than `record`.
const Json& record_map(const Json& record, const char* key) {
  static const Json empty = Json::object();
  const auto found = record.is_object() ? record.find(key) : record.end();
  return record.is_object() && found != record.end() && found->is_object() ? *found : empty;
}

namespace {
// Folds spellings of one distribution together: "Foo-Bar.baz" becomes "foo_bar_baz". The cast to
// unsigned char is needed because tolower is undefined for negative values, which bytes of UTF-8
// text can be.
std::string normal_name(std::string name) {
  for (char& c : name) {
    if (c == '-' || c == '.') c = '_';
    else c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}
}  // namespace

// Finds the version in the names of metadata folders. "foo-1.0-py3.9.egg-info" loses its suffix,
// splits at the first dash into "foo" and "1.0-py3.9", and gives "1.0", the part before the next
// dash. The first entry that matches wins; no match gives "".
std::string distribution_version(const std::vector<std::string>& entries, const std::string& name) {
  const std::string wanted = normal_name(name);
  for (const std::string& entry : entries) {
    std::string stem;
    for (const char* suffix : {".dist-info", ".egg-info"}) {
      const std::size_t n = std::char_traits<char>::length(suffix);
      // An entry with neither suffix leaves the stem empty; it then has no dash and is skipped
      // below.
      if (entry.size() > n && entry.compare(entry.size() - n, n, suffix) == 0) stem = entry.substr(0, entry.size() - n);
    }
    const auto dash = stem.find('-');
    if (dash == std::string::npos || normal_name(stem.substr(0, dash)) != wanted) continue;
    const std::string rest = stem.substr(dash + 1);
    return rest.substr(0, rest.find('-'));
  }
  return "";
}

// Each value in `noted` is a pair of the folder a module was found in and a version text. The
// metadata in the folder goes first and the text is the fallback; a module with neither is left
// out. mutex_ must not be held by the caller.
Json ProvenanceRecorder::module_versions(const Json& noted) {
  Json versions = Json::object();
  if (!noted.is_object()) return versions;
  for (const auto& [name, about] : noted.items()) {
    if (!about.is_array() || about.size() != 2 || !about[0].is_string()) continue;
    const std::string folder = about[0].get<std::string>();
    std::string version;
    if (!folder.empty()) {
      std::lock_guard<std::mutex> lock(mutex_);
      auto listing = listings_.find(folder);
      // Each folder is listed once per recorder, because many modules share one folder and many
      // scripts load the same modules. An unreadable folder is kept as an empty list, or as what
      // was read before the error, and is not tried again.
      if (listing == listings_.end()) {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(core::path_from_utf8(folder), error), end; !error && it != end;
             it.increment(error)) {
          const std::string entry = core::utf8_from_path(it->path().filename());
          if (entry.find("-info") != std::string::npos) names.push_back(entry);
        }
        listing = listings_.emplace(folder, std::move(names)).first;
      }
      version = distribution_version(listing->second, name);
    }
    if (version.empty() && about[1].is_string()) version = about[1].get<std::string>();
    if (!version.empty()) versions[name] = version;
  }
  return versions;
}

// Hashes the project-relative path, which gives a flat file name however deep the Asset lies. The
// path must be spelled the same when writing and reading. Two paths can share a digest, so
// read_provenance() also compares the path inside the record.
std::string provenance_file_name(const std::string& asset) {
  return digest_text(XXH3_64bits(asset.data(), asset.size())) + ".json";
}

// One recorder stands for one run: the id and start go into each record it writes, and the id also
// begins its note names, which is how prune() knows its own notes.
ProvenanceRecorder::ProvenanceRecorder(std::string project_root, std::chrono::system_clock::time_point run_start)
    : project_root_(std::move(project_root)), run_id_(format::new_uuid4()), run_start_(utc_text(run_start)),
      host_(host_name()) {}

// Turns the stamps of a Container's files into inputs with digests, leaving out what the
// Container's own scripts made. An Asset stays an input if it belongs to another Container, was
// not made by a script, or already has a record from this run.
std::vector<ProvenanceInput> ProvenanceRecorder::inputs_of(const std::string& container,
                                                           const std::vector<FileStamp>& stamps,
                                                           Digests& digests) const {
  // The listed paths serve as the picture of the tree, so finding the Asset and Container of a
  // file needs no disk access.
  std::unordered_set<std::string> present;
  for (const FileStamp& stamp : stamps) present.insert(stamp.path);
  // Own Assets a script made are the Container's outputs, not its inputs,
  // unless this run made them before the script started (an earlier script's result).
  std::unordered_map<std::string, bool> outputs;
  std::vector<ProvenanceInput> inputs;
  inputs.reserve(stamps.size());
  for (const FileStamp& stamp : stamps) {
    ProvenanceInput input{stamp, 0, asset_folder_of(stamp.path, container, present), ""};
    if (!input.asset.empty()) {
      input.container = container_of(input.asset, present);
      if (input.container == container) {
        // The answer is kept per Asset, so its object file is read at most once here however many
        // files the Asset has.
        auto known = outputs.find(input.asset);
        if (known == outputs.end()) {
          bool output = false;
          {
            // The lock covers only the lookup; made_by_script() reads a file and runs without it.
            std::lock_guard<std::mutex> lock(mutex_);
            output = !recorded_.count(input.asset);
          }
          known = outputs.emplace(input.asset, output && made_by_script(project_root_, input.asset)).first;
        }
        // Skipped before the digest is asked for, so outputs cost no hashing.
        if (known->second) continue;
      }
    }
    input.digest = digests.of(stamp);
    inputs.push_back(std::move(input));
  }
  return inputs;
}

// Tries once and remembers a failure as null, so callers must check the result. The pointer
// belongs to the recorder. It locks mutex_, which is not recursive, so no caller may hold that
// mutex.
const core::StateFolder* ProvenanceRecorder::state() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!state_tried_) {
    state_tried_ = true;
    // A recording run writes its state there at its end anyway, so the first
    // run of a new project keeps its records too; a project where the folder
    // cannot be made (read only, a link) keeps none and loses nothing.
    try {
      state_ = std::make_unique<core::StateFolder>(state_path(project_root_));
    } catch (const std::exception&) {
      state_.reset();
    }
  }
  return state_.get();
}

// Must run before the script starts: it changes the launch's environment, and the digests have to
// describe the files before the script can alter them. The note path is also the key under which
// ended() finds this launch again.
void ProvenanceRecorder::prepare(runners::ScriptLaunch& launch, const std::string& container,
                                 const std::vector<FileStamp>& stamps, const std::string& script_hash,
                                 Digests& digests) {
  // What an earlier script of the Container made is among its inputs: known once its records are written.
  wait_written(&container);
  Started started{container, relative_to_root(project_root_, launch.script_id), script_hash,
                  std::chrono::system_clock::now(), inputs_of(container, stamps, digests)};
  std::string note;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counting up under the lock keeps notes apart when scripts are prepared side by side: the
    // first launch gets the run id followed by "-1.json", the next "-2.json".
    note = notes_folder + "/" + run_id_ + "-" + std::to_string(++launches_) + ".json";
    started_.emplace(note, std::move(started));
  }
  runners::set_env(launch.env, store::run_id_variable, run_id_);
  runners::set_env(launch.env, store::provenance_note_variable, note);
}

// Matches the launch to its prepare() by the note path in its environment. A launch that was never
// prepared, or is reported a second time, has no entry in started_ and is ignored.
void ProvenanceRecorder::ended(const runners::ScriptLaunch& launch, std::optional<int> exit_status) {
  const std::string prefix = std::string(store::provenance_note_variable) + "=";
  std::string note;
  for (const auto& entry : launch.env) {
    if (entry.compare(0, prefix.size(), prefix) == 0) note = entry.substr(prefix.size());
  }
  // The end time is taken here, so a wait in the queue does not make the script look slower.
  Ended ended{note, {}, exit_status, std::chrono::system_clock::now()};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = started_.find(note);
    if (found == started_.end()) return;
    ended.started = std::move(found->second);
    started_.erase(found);
  }
  std::unique_lock<std::mutex> lock(queue_mutex_);
  // The first script to end starts the writer, so a run without scripts has no thread.
  if (!writer_.joinable() && !closing_) {
    try {
      writer_ = std::thread([this] { write_queued(); });
    } catch (const std::system_error&) {
      // No thread to be had: written here and now, as the script ended.
      lock.unlock();
      write_records(ended);
      return;
    }
  }
  // Counted under the same lock as the push, so wait_written() cannot see the entry queued but not
  // counted.
  ++unwritten_[ended.started.container];
  queue_.push_back(std::move(ended));
  queue_changed_.notify_all();
}

// Body of the writer thread. It handles one entry at a time in the order the scripts ended, and
// lets go of the lock while writing so that ended() is not held up by the disk.
void ProvenanceRecorder::write_queued() {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  for (;;) {
    queue_changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    // The wait ends on an empty queue only when closing_ is set, so what is still queued at
    // shutdown is written first.
    if (queue_.empty()) return;
    Ended ended = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      write_records(ended);
    } catch (...) {
      // What is no std::exception (those are told by write_records itself) must not end the program here.
      std::lock_guard<std::mutex> told(queue_mutex_);
      notices_.push_back("The provenance of what " + ended.started.script + " made was not recorded.");
    }
    lock.lock();
    // The count drops only now, after the writing, since the entry left queue_ long before.
    // Waiting for an empty queue instead would let prepare() miss the record still being written.
    if (--unwritten_[ended.started.container] == 0) unwritten_.erase(ended.started.container);
    queue_changed_.notify_all();
  }
}

// Waits for one Container, or for the whole queue when `container` is null. A failed write counts
// as done too. The writer thread must not call this, as it would wait for its own entry.
void ProvenanceRecorder::wait_written(const std::string* container) const {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  queue_changed_.wait(lock, [&] { return container ? !unwritten_.count(*container) : unwritten_.empty(); });
}

// Waits first, so that failures of entries still in the queue are included.
std::vector<std::string> ProvenanceRecorder::notices() const {
  wait_written();
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return notices_;
}

// closing_ is set under the lock because the writer could otherwise test its condition, miss the
// wake-up and sleep on, leaving join() waiting forever.
ProvenanceRecorder::~ProvenanceRecorder() {
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    closing_ = true;
    queue_changed_.notify_all();
  }
  if (writer_.joinable()) writer_.join();  // after what is queued is written
}

// Joins what the script noted (its Assets, Python and modules) with what prepare() and ended()
// kept, and writes one record per Asset. A std::exception becomes a notice instead of failing the
// run; records written before it stay.
void ProvenanceRecorder::write_records(const Ended& ended) {
  const std::string& note = ended.note;
  const Started& started = ended.started;
  const std::optional<int>& exit_status = ended.exit_status;
  try {
    const core::StateFolder* folder = this->state();
    if (!folder) return;
    const core::StateFolder& state = *folder;
    const std::optional<std::string> text = state.read_file(core::path_from_utf8(note));
    if (!text) return;  // it made no Asset
    // Removed before it is parsed, so a malformed note is not left behind when parsing throws.
    state.remove_file(core::path_from_utf8(note));
    const Json noted = core::parse_json(*text, core::utf8_from_path(state.path() / core::path_from_utf8(note)));
    Json inputs = Json::array();
    for (const ProvenanceInput& input : started.inputs) {
      Json entry{{"path", input.stamp.path},
                 {"digest", digest_text(input.digest)},
                 {"stamp", Json::array({input.stamp.size, input.stamp.mtime_ns, input.stamp.inode})}};
      if (!input.asset.empty()) {
        entry["asset"] = input.asset;
        entry["container"] = input.container;
      }
      inputs.push_back(std::move(entry));
    }
    const std::string ended_at = utc_text(ended.end);
    // Worked out once, as the modules and inputs are the same for each Asset of the script.
    const Json modules = module_versions(record_map(noted, "modules"));
    for (const auto& folder : noted.value("assets", Json::array())) {
      if (!folder.is_string()) continue;
      const std::string asset = relative_to_root(project_root_, folder.get<std::string>());
      if (asset.empty() || core::path_from_utf8(asset).is_absolute()) continue;  // no Asset of this project
      const auto object = read_object(absolute_in(project_root_, join(asset, format::asset_file_name)));
      if (!object) continue;  // removed again before the script ended
      std::string file = text_of(*object, "file");
      if (!file.empty()) {
        // The stored path is resolved against the Asset folder and then made relative to the
        // project, the same form as the other paths in the record.
        file = relative_to_root(project_root_, format::resolve_stored_path(file, folder.get<std::string>(),
                                                                           project_root_, core::host_os()));
      }
      Json record{{"asset", asset},
                  {"name", object->value("name", Json())},
                  {"file", file},
                  {"run", Json{{"id", run_id_}, {"start", run_start_}}},
                  {"container", started.container},
                  {"script", Json{{"path", started.script}, {"hash", started.hash}}},
                  {"started", utc_text(started.start)},
                  {"ended", ended_at},
                  {"exit_status", exit_status ? Json(*exit_status) : Json(nullptr)},
                  {"python", noted.value("python", Json::object())},
                  {"modules", modules},
                  {"dorv", std::string(core::version)},
                  {"host", host_},
                  {"inputs", inputs}};
      state.write_file(fs::path(provenance_folder_name) / provenance_file_name(asset), record.dump());
      std::lock_guard<std::mutex> lock(mutex_);
      // Marked only after the file is written: inputs_of() takes this as proof that an earlier
      // script's result is finished, and prune() as a reason to keep the record.
      recorded_.insert(asset);
    }
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    notices_.push_back("The provenance of what " + started.script + " made was not recorded: " + e.what());
  }
}

// Call it when the run's scripts have ended, since it removes the remaining notes of this run,
// including one a running script has yet to hand over. Failures go to `notices`, not to the caller
// as exceptions.
void ProvenanceRecorder::prune(std::vector<std::string>& notices) {
  // Without this wait, notes still queued would be deleted unread and recorded_ would be
  // incomplete.
  wait_written();
  try {
    const core::StateFolder* folder = this->state();
    if (!folder) return;
    const core::StateFolder& state = *folder;
    std::unordered_set<std::string> kept;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& asset : recorded_) kept.insert(provenance_file_name(asset));
    }
    // Notes of this run's scripts that ended without a word (stopped).
    for (const auto& name : state.file_names(notes_folder)) {
      if (name.rfind(run_id_ + "-", 0) == 0) state.remove_file(fs::path(notes_folder) / name);
    }
    for (const auto& name : state.file_names(provenance_folder_name)) {
      // Records written in this run are kept without being read. Names that do not end in ".json"
      // are left alone.
      if (kept.count(name) || name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
      const fs::path relative = fs::path(provenance_folder_name) / name;
      const std::optional<std::string> text = state.read_file(relative);
      if (!text) continue;
      std::string asset;
      try {
        // A record that does not parse leaves `asset` empty, so it is removed like one whose Asset
        // is gone.
        asset = text_of(Json::parse(*text), "asset");
      } catch (const std::exception&) {
      }
      std::error_code error;
      const bool exists = !asset.empty() &&
                          fs::is_regular_file(absolute_in(project_root_, join(asset, format::asset_file_name)), error);
      if (!exists) state.remove_file(relative);
    }
  } catch (const std::exception& e) {
    notices.push_back(std::string("The records of removed Assets were not pruned: ") + e.what());
  }
}

// Gives nullopt when the Asset has no record and throws ValueError when there is one that cannot
// be parsed, so callers can tell "not recorded" from "damaged".
std::optional<Json> read_provenance(const std::string& project_root, const std::string& asset) {
  // Checked first because opening a StateFolder may create the folder, and a mere lookup should
  // not.
  if (!has_state_folder(project_root)) return std::nullopt;
  const core::StateFolder state(state_path(project_root));
  const fs::path relative = fs::path(provenance_folder_name) / provenance_file_name(asset);
  const std::optional<std::string> text = state.read_file(relative);
  if (!text) return std::nullopt;
  Json record;
  try {
    record = core::parse_json(*text, core::utf8_from_path(state.path() / relative));
  } catch (const std::exception& e) {
    throw core::ValueError("The provenance record " + core::utf8_from_path(state.path() / relative) +
                           " cannot be read (" + e.what() + ")");
  }
  // Another path with the same digest.
  if (!record.is_object() || text_of(record, "asset") != asset) return std::nullopt;
  return record;
}

// Names only the first path of each kind. With the script and three inputs changed it reads "out
// of date: script changed; input changed: a.csv and 2 more files".
std::string ProvenanceStatus::text() const {
  if (current()) return "current";
  std::vector<std::string> parts;
  if (script_changed) parts.push_back("script changed");
  const auto list = [&](const char* what, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    std::string part = std::string(what) + core::escape_controls(paths.front());
    if (paths.size() > 1) part += " and " + plural(paths.size() - 1, "more file");
    parts.push_back(part);
  };
  list("input changed: ", changed_inputs);
  list("input removed: ", removed_inputs);
  std::string text = "out of date: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  return text;
}

namespace {

enum class InputState { same, changed, removed };

// Goes from cheap to costly: a file that cannot be stamped is removed, an equal stamp is the same,
// and only otherwise are the contents digested.
InputState input_state(const std::string& project_root, const Json& input, const DigestLimits& limits) {
  const std::string path = text_of(input, "path");
  const std::string file = core::utf8_from_path(absolute_in(project_root, path));
  const FileStamp now = stamp_file(file, path);
  if (now.size < 0) return InputState::removed;
  const auto stamp = input.find("stamp");
  // The types are tested before get(), which throws on a value that is no number. An input without
  // a usable stamp falls through to the digest.
  if (stamp != input.end() && stamp->is_array() && stamp->size() == 3 && (*stamp)[0].is_number() &&
      (*stamp)[1].is_number() && (*stamp)[2].is_number() &&
      now.same_stamp((*stamp)[0].get<std::int64_t>(), (*stamp)[1].get<std::int64_t>(),
                     (*stamp)[2].get<std::uint64_t>())) {
    return InputState::same;
  }
  // A stamp that differs with the same bytes (a copy) is no change.
  return digest_text(file_digest(file, limits)) == text_of(input, "digest") ? InputState::same : InputState::changed;
}

}  // namespace

// Compares a record with the disk as it is now. An input entry that is no object keeps the state
// `same` and is not reported.
ProvenanceStatus provenance_status(const std::string& project_root, const Json& record) {
  ProvenanceStatus status;
  const Json& script = record_map(record, "script");
  const std::string script_path = text_of(script, "path");
  status.script_changed =
      content_hash(core::utf8_from_path(absolute_in(project_root, script_path))) != text_of(script, "hash");
  const DigestLimits limits = digest_limits_from_environment();
  const Json& inputs = record_list(record, "inputs");
  // Needs no lock: each thread writes only the elements of its own range, and the vector is not
  // resized.
  std::vector<InputState> states(inputs.size(), InputState::same);
  const auto check = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (inputs[i].is_object()) states[i] = input_state(project_root, inputs[i], limits);
    }
  };
  // The inputs of an Asset made high in a large project are tens of thousands of files: looked at side by side.
  const std::size_t per_thread = 4096;
  // One thread per started 4096 inputs, up to the number of cores: 10000 inputs allow 3.
  // hardware_concurrency() may return 0, hence the floor of 1. No inputs give 0 threads, which the
  // branch below treats like one.
  const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                                    (inputs.size() + per_thread - 1) / per_thread);
  if (threads <= 1) {
    check(0, inputs.size());
  } else {
    std::vector<std::thread> workers;
    // Rounded up so that no input is left over: 10000 inputs on 3 threads give chunks of 3334, and
    // the last range is cut from 10002 to 10000. The calling thread takes the first chunk itself.
    const std::size_t chunk = (inputs.size() + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
      workers.emplace_back(check, std::min(inputs.size(), t * chunk), std::min(inputs.size(), (t + 1) * chunk));
    }
    check(0, std::min(inputs.size(), chunk));
    for (auto& worker : workers) worker.join();
  }
  // Gathered after the join and in the record's order, so the lists do not depend on which thread
  // finished first.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (states[i] == InputState::removed) status.removed_inputs.push_back(text_of(inputs[i], "path"));
    if (states[i] == InputState::changed) status.changed_inputs.push_back(text_of(inputs[i], "path"));
  }
  return status;
}

// Accepts an Asset folder or the data file of one, and gives the project root with the Asset's
// path relative to it, the form read_provenance() expects. Throws DorvError for a path that does
// not exist or is neither.
AssetPlace asset_place(const std::string& path) {
  std::error_code error;
  // Links and ".." are resolved first, so that climbing by parent_path() goes through the real
  // folders.
  const fs::path given = fs::weakly_canonical(fs::absolute(core::path_from_utf8(path)), error);
  if (error || !fs::exists(given, error)) throw core::DorvError(path + " does not exist.");
  std::optional<fs::path> folder;
  if (fs::is_directory(given, error)) {
    if (fs::is_regular_file(given / format::asset_file_name, error)) folder = given;
  } else {
    // The Asset folder above its data file, whose `file` names it.
    for (fs::path up = given.parent_path(); !up.empty() && up != up.parent_path(); up = up.parent_path()) {
      if (!fs::is_regular_file(up / format::asset_file_name, error)) continue;
      const auto object = read_object(up / format::asset_file_name);
      const std::string file = object ? text_of(*object, "file") : std::string();
      const fs::path root = format::project_root_of(up.parent_path());
      if (!file.empty() && core::path_from_utf8(format::resolve_stored_path(
                               file, core::utf8_from_path(up), core::utf8_from_path(root), core::host_os())) == given) {
        folder = up;
      }
      // The nearest object file decides. A file inside an Asset that is not the one its `file`
      // names is refused, not tried against Assets further up.
      break;
    }
  }
  if (!folder)
    throw core::DorvError(core::utf8_from_path(given) + " is neither an Asset folder nor an Asset's data file.");
  const std::string root = core::utf8_from_path(format::project_root_of(folder->parent_path()));
  return {root, relative_to_root(root, core::utf8_from_path(*folder))};
}

// Leaves out inputs that were only steps towards other inputs. If the record lists A and B, and
// B's own record lists A, the result is B alone, even if the script also read A itself. The order
// is that of first appearance.
std::vector<std::string> direct_input_assets(const std::string& project_root, const Json& record) {
  const std::string own = text_of(record, "asset");
  std::vector<std::string> assets;
  std::unordered_set<std::string> seen;
  for (const auto& input : record_list(record, "inputs")) {
    const std::string asset = input.is_object() ? text_of(input, "asset") : std::string();
    if (!asset.empty() && asset != own && seen.insert(asset).second) assets.push_back(asset);
  }
  std::unordered_set<std::string> indirect;
  for (const auto& asset : assets) {
    std::optional<Json> made;
    // An input Asset whose record is missing or unreadable hides nothing: it stays in the result,
    // and so does what it was made from.
    try {
      made = read_provenance(project_root, asset);
    } catch (const core::Error&) {
    }
    if (!made) continue;
    for (const auto& input : record_list(*made, "inputs")) {
      const std::string below = input.is_object() ? text_of(input, "asset") : std::string();
      // An Asset whose record lists itself must not strike itself out.
      if (!below.empty() && below != asset) indirect.insert(below);
    }
  }
  std::vector<std::string> direct;
  for (const auto& asset : assets) {
    if (!indirect.count(asset)) direct.push_back(asset);
  }
  return direct;
}

namespace {

// "4 June 2026" from "2026-06-04T...".
std::string day_text(const std::string& utc) {
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  // Text too short for a date, with no number where one is expected, or with a month outside 1 to
  // 12 is returned unchanged. stoi also drops the leading zero, so "04" becomes 4.
  if (utc.size() < 10) return utc;
  try {
    const int month = std::stoi(utc.substr(5, 2));
    const int day = std::stoi(utc.substr(8, 2));
    if (month < 1 || month > 12) return utc;
    return std::to_string(day) + " " + months[month - 1] + " " + utc.substr(0, 4);
  } catch (const std::exception&) {
    return utc;
  }
}

std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// Builds the report line by line: script, run, inputs, versions, status. Names and paths pass
// through escape_controls because they may hold control characters that would upset a terminal.
std::string provenance_summary(const Json& record, const ProvenanceStatus& status) {
  const auto e = [](const std::string& text) { return core::escape_controls(text); };
  const Json& script = record_map(record, "script");
  const Json& run = record_map(record, "run");
  std::string out = "made by " + e(text_of(script, "path")) + " (hash " + text_of(script, "hash") +
                    (status.script_changed ? ", changed since)" : ", unchanged since)") + "\n";
  out += "run " + text_of(run, "start") + " (run " + text_of(run, "id") + ")";
  if (const std::string host = text_of(record, "host"); !host.empty()) out += " on " + e(host);
  out += "\n";

  // The changed inputs first, then the data files of the Assets it read.
  const std::size_t total = record_list(record, "inputs").size();
  std::vector<std::string> named;
  for (const auto* list : {&status.changed_inputs, &status.removed_inputs}) {
    for (const auto& path : *list) named.push_back(path);
  }
  // At most three paths are named. Changed ones come before removed ones, so the reasons for being
  // out of date are not pushed out by unchanged files.
  if (named.size() > 3) named.resize(3);
  for (const auto& path : data_inputs(record)) {
    if (named.size() >= 3) break;
    if (std::find(named.begin(), named.end(), path) == named.end()) named.push_back(path);
  }
  if (total == 0) {
    out += "from no files\n";
  } else {
    std::string from = "from ";
    // Reached when the inputs are unchanged and none is a data file of an Asset: only the count is
    // told.
    if (named.empty()) from += plural(total, "file");
    for (std::size_t i = 0; i < named.size(); ++i) {
      const std::string& path = named[i];
      const bool changed =
          std::find(status.changed_inputs.begin(), status.changed_inputs.end(), path) != status.changed_inputs.end();
      const bool removed =
          std::find(status.removed_inputs.begin(), status.removed_inputs.end(), path) != status.removed_inputs.end();
      from += (i ? ", " : "") + e(path) + (changed ? " (changed since)" : removed ? " (removed since)" : "");
    }
    // `total` counts object files too. With 10 inputs and 3 named, the line ends in "and 7 more
    // files".
    if (!named.empty() && total > named.size()) from += " and " + plural(total - named.size(), "more file");
    out += from + "\n";
  }

  const Json& python = record_map(record, "python");
  std::string with = "Python " + (text_of(python, "version").empty() ? "?" : e(text_of(python, "version")));
  const Json& modules = record_map(record, "modules");
  for (const auto& [name, version] : modules.items()) {
    if (version.is_string()) with += ", " + e(name) + " " + e(version.get<std::string>());
  }
  with += ", dorv " + e(text_of(record, "dorv"));
  out += with + "\n";
  out += status.text() + "\n";
  return out;
}

std::string provenance_line(const Json& record, const ProvenanceStatus& status) {
  const std::size_t data = data_inputs(record).size();
  // Counts the data files where there are any, and otherwise all inputs, so a script that read no
  // Asset data does not appear to be made from 0 files when it had others.
  const std::size_t files = data ? data : record_list(record, "inputs").size();
  return "Made by " + file_name(text_of(record_map(record, "script"), "path")) + " on " +
         day_text(text_of(record_map(record, "run"), "start")) + " from " + plural(files, "file") + "; " +
         status.text();
}

// No record and any std::exception both give nullopt, so callers can show the line where there is
// one and need no error handling. Each call compares the inputs with the disk again, so its cost
// grows with their number.
std::optional<std::string> asset_provenance_line(const std::string& asset_folder) {
  try {
    const AssetPlace place = asset_place(asset_folder);
    const std::optional<Json> record = read_provenance(place.project_root, place.asset);
    if (!record) return std::nullopt;
    return provenance_line(*record, provenance_status(place.project_root, *record));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace dorv::analysis
