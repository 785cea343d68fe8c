#include "analysis/run_events.hpp"

#include <cerrno>
#include <ctime>

#include "analysis/run_journal.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;
using core::Json;

std::string utc_text(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &seconds);
#else
  gmtime_r(&seconds, &parts);
#endif
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
  return text;
}

void check_events_path(const fs::path& path, const std::string& root) {
  std::error_code error;
  const fs::path target = fs::weakly_canonical(fs::absolute(path), error);
  const fs::path dorv_folder = fs::weakly_canonical(core::path_from_utf8(root) / format::state_folder_name, error);
  const std::string shown = core::utf8_from_path(path);
  // The state, the locks and the logs live there; a stream over one of them would wreck the next run.
  auto inside = target.begin();
  bool within = true;
  for (auto part = dorv_folder.begin(); part != dorv_folder.end(); ++part, ++inside) {
    if (inside == target.end() || *inside != *part) {
      within = false;
      break;
    }
  }
  if (within) throw core::DorvError("--events cannot write into the project's .dorv folder: " + shown);
  const std::string name = core::utf8_from_path(target.filename());
  for (const char* project_file : {format::container_file_name, format::asset_file_name, format::scripts_file_name}) {
    if (name == project_file) throw core::DorvError("--events cannot write over a project file: " + shown);
  }
  if (fs::is_directory(target, error)) throw core::DorvError("--events names a folder: " + shown);
}

RunEvents::RunEvents(const fs::path& path) : path_(path) {
#ifdef _WIN32
  file_ = _wfopen(path.c_str(), L"wbN");
#else
  // Not inherited by the scripts the run starts.
  file_ = std::fopen(path.c_str(), "we");
#endif
  if (file_ == nullptr) throw core::OsError(errno, "Cannot write the events file " + core::utf8_from_path(path));
}

RunEvents::~RunEvents() {
  if (file_ != nullptr) std::fclose(file_);
}

void RunEvents::write(Json line) {
  // One line each; control characters in paths are escaped by the JSON writer.
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  // Scripts a stop left running may still end while the program ends.
  if (ended_) return;
  if (line["event"] == "run-ended") ended_ = true;
  std::fputs(text.c_str(), file_);
  std::fflush(file_);
}

namespace {
Json event(const char* name) { return Json{{"event", name}, {"time", utc_text(std::chrono::system_clock::now())}}; }
}  // namespace

void RunEvents::run_started(const std::string& root, const std::vector<std::string>& containers, std::size_t scripts) {
  Json line = event("run-started");
  line["root"] = root;
  line["containers"] = containers;
  line["scripts"] = scripts;
  write(std::move(line));
}

void RunEvents::script_started(const std::string& container, const std::string& script, const std::string& log) {
  Json line = event("script-started");
  line["container"] = container;
  line["script"] = script;
  if (!log.empty()) line["log"] = log;
  write(std::move(line));
}

void RunEvents::script_skipped(const std::string& container, const std::string& script) {
  Json line = event("script-skipped");
  line["container"] = container;
  line["script"] = script;
  write(std::move(line));
}

void RunEvents::script_ended(const std::string& container, const std::string& script, std::optional<int> exit_status,
                             double seconds, const std::string& log) {
  Json line = event("script-ended");
  line["container"] = container;
  line["script"] = script;
  line["exit_status"] = exit_status ? Json(*exit_status) : Json(nullptr);
  line["failed"] = !exit_status || *exit_status != 0;
  line["seconds"] = seconds;
  if (!log.empty()) line["log"] = log;
  write(std::move(line));
}

void RunEvents::run_ended(const RunSummary& summary, RunEnding ending) {
  Json line = event("run-ended");
  line["status"] = ending == RunEnding::interrupted ? "interrupted"
                   : ending == RunEnding::failed    ? "failed"
                                                    : "succeeded";
  line["ran"] = summary.ran;
  line["failed"] = summary.failed;
  line["skipped"] = summary.skipped;
  line["up_to_date"] = summary.up_to_date;
  line["seconds"] = summary.seconds;
  write(std::move(line));
}

}  // namespace dorv::analysis
