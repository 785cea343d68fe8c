#include "analysis/run_events.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "analysis/run_journal.hpp"
#include "core/errors.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"
#include "store/local.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;
using core::Json;

std::string utc_text(std::chrono::system_clock::time_point time) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis));
  return core::utc_time_text(time, "%Y-%m-%dT%H:%M:%S") + fraction;
}

namespace {

// False for an empty `folder`: a path that could not be resolved is in no folder.
bool within(const fs::path& path, const fs::path& folder) {
  if (folder.empty()) return false;
  auto inside = path.begin();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++inside) {
    if (inside == path.end() || *inside != *part) return false;
  }
  return true;
}

// The run's own files in .dorv, by their first name below it: the state,
// the locks, the logs, the Slurm records, and the temporary files written
// beside them.
const char* const own_names[] = {"state.json", "run.lock", "edit.lock", "logs", "slurm"};

bool own_file(const fs::path& below_dorv) {
  if (below_dorv.empty() || below_dorv == ".") return true;
  const std::string first = core::utf8_from_path(*below_dorv.begin());
  if (first.empty() || first[0] == '.') return true;
  for (const char* name : own_names) {
    if (first == name) return true;
  }
  return false;
}

struct Place {
  fs::path entry;   // the name itself, the links of its folders resolved
  fs::path target;  // what it reaches
  fs::path dorv_folder;
  fs::path project;
};

Place place_of(const fs::path& path, const fs::path& project_root) {
  std::error_code error;
  Place place;
  const fs::path given = fs::absolute(path, error);
  place.entry = fs::weakly_canonical(given.parent_path(), error) / given.filename();
  place.target = fs::weakly_canonical(given, error);
  if (error) place.target.clear();
  place.project = fs::weakly_canonical(project_root, error);
  if (error) place.project.clear();
  if (!place.project.empty()) place.dorv_folder = place.project / format::state_folder_name;
  return place;
}

}  // namespace

void check_events_path(const fs::path& path, const std::string& root) {
  const std::string shown = core::utf8_from_path(path);
  const Place place = place_of(path, format::project_root_of(core::path_from_utf8(root)));
  std::error_code error;
  if (fs::is_directory(place.target, error)) throw core::DorvError("--events names a folder: " + shown);
  // Nothing in .dorv is opened through a link: a project received with one there would send the stream anywhere.
  const bool link = fs::is_symlink(fs::symlink_status(path, error));
  if (link && (within(place.entry, place.dorv_folder) || within(place.target, place.dorv_folder))) {
    throw core::DorvError("--events cannot write through a link in or into the project's .dorv folder: " + shown);
  }
  if (within(place.target, place.dorv_folder)) {
    // A stream over the state, a lock or the logs would wreck the next run.
    if (own_file(place.target.lexically_relative(place.dorv_folder))) {
      throw core::DorvError("--events cannot write over the run's own files in the project's .dorv folder: " + shown);
    }
    return;
  }
  const std::string name = core::utf8_from_path(place.target.filename());
  for (const char* project_file : {format::container_file_name, format::asset_file_name, format::scripts_file_name}) {
    if (name == project_file) throw core::DorvError("--events cannot write over a project file: " + shown);
  }
  // Every file there counts as the project's: the stream would be a change that every --changed runs again.
  if (within(place.target, place.project) || within(place.entry, place.project)) {
    throw core::DorvError("--events cannot write inside the project " + core::utf8_from_path(place.project) + ": " +
                          shown + " (name a file outside it, or in its .dorv folder)");
  }
}

namespace {

struct UsedFile {
  fs::path path;
  const char* what;
};

void add_notes(const store::LocalObject& object, std::vector<UsedFile>& used) {
  if (object.notes().empty()) return;
  std::error_code error;
  for (fs::directory_iterator it(core::path_from_utf8(object.path()) / format::notes_folder_name, error), end;
       !error && it != end; it.increment(error)) {
    used.push_back({it->path(), "a note"});
  }
}

// Every file the loaded project reads or keeps, with what it is to the project.
std::vector<UsedFile> used_files(const store::LocalDB& db) {
  std::vector<UsedFile> used;
  std::set<std::string> scripts;
  for (const auto& object : db.containers().objects()) {
    const auto& container = static_cast<const store::LocalContainer&>(*object);
    const fs::path folder = core::path_from_utf8(container.path());
    used.push_back({folder / format::container_file_name, "a project file"});
    used.push_back({folder / format::scripts_file_name, "a project file"});
    add_notes(container, used);
    for (const auto& entry : container.scripts()) {
      const auto script = entry.find("script");
      if (script != entry.end() && script->is_string()) scripts.insert(script->get<std::string>());
    }
  }
  for (const auto& script : scripts) used.push_back({core::path_from_utf8(script), "a listed script"});
  for (const auto& object : db.assets().objects()) {
    used.push_back({core::path_from_utf8(object->path()) / format::asset_file_name, "a project file"});
    add_notes(*object, used);
    const core::Json* file = object->find("file");
    if (file && file->is_string())
      used.push_back({core::path_from_utf8(file->get<std::string>()), "an Asset's data file"});
  }
  // The Containers above the root, whose metadata it inherits.
  if (const auto& root = db.root_container()) {
    const std::vector<std::string> folders = root->get_ancestors();
    for (std::size_t i = 1; i < folders.size(); ++i) {
      used.push_back({core::path_from_utf8(folders[i]) / format::container_file_name, "a project file"});
      used.push_back({core::path_from_utf8(folders[i]) / format::scripts_file_name, "a project file"});
    }
    const fs::path dorv_folder = core::path_from_utf8(root->get_project_root()) / format::state_folder_name;
    for (const char* name : own_names) used.push_back({dorv_folder / name, "one of the run's own files"});
  }
  return used;
}

[[noreturn]] void refuse_used(const UsedFile& file, const std::string& shown) {
  throw core::DorvError("--events cannot write over " + std::string(file.what) + ": " + shown + " is " +
                        core::utf8_from_path(file.path));
}

}  // namespace

namespace {

#ifdef _WIN32
int close_fd(int fd) { return ::_close(fd); }

std::string write_all(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const int n = ::_write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
    if (n < 0) return std::generic_category().message(errno);
    done += static_cast<std::size_t>(n);
  }
  return {};
}
#else
int close_fd(int fd) { return ::close(fd); }

// How long a line waits for a FIFO's reader to make room.
constexpr int reader_wait_ms = 10000;

// Why the text could not all be written, or empty.
std::string write_all(int fd, const std::string& text) {
#ifndef F_SETNOSIGPIPE
  // A FIFO whose reader is gone raises SIGPIPE, which would end the program:
  // held back on this thread, and taken off again when it came.
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
#endif
  std::string error;
  for (std::size_t done = 0; done < text.size() && error.empty();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A FIFO's reader that has not kept up: it gets a while to catch up.
      pollfd ready{fd, POLLOUT, 0};
      const int polled = ::poll(&ready, 1, reader_wait_ms);
      if (polled == 0)
        error = "its reader took more than " + std::to_string(reader_wait_ms / 1000) + " s to take a line";
      else if (polled < 0 && errno != EINTR) error = std::generic_category().message(errno);
    } else {
      error = std::generic_category().message(n < 0 ? errno : EIO);
    }
  }
#ifndef F_SETNOSIGPIPE
  if (!error.empty()) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
  return error;
}
#endif

}  // namespace

RunEvents::RunEvents(const fs::path& path) : path_(path) {}

RunEvents::~RunEvents() {
  if (fd_ >= 0) close_fd(fd_);
}

#ifdef _WIN32

void RunEvents::open(const store::LocalDB& db) {
  const std::string shown = core::utf8_from_path(path_);
  std::error_code error;
  if (fs::exists(path_, error)) {
    for (const UsedFile& file : used_files(db)) {
      if (fs::equivalent(path_, file.path, error)) refuse_used(file, shown);
    }
  }
  const int fd =
      ::_wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) throw core::OsError(errno, "Cannot write the events file " + shown);
  std::lock_guard<std::mutex> lock(mutex_);
  fd_ = fd;
}

#else

void RunEvents::open(const store::LocalDB& db) {
  const std::string shown = core::utf8_from_path(path_);
  const std::string project = db.root_container() ? db.root_container()->get_project_root() : db.root();
  const Place place = place_of(path_, core::path_from_utf8(project));
  // Never blocks: a FIFO no program reads fails at once (ENXIO) instead of
  // holding the run, and its lock, in open(). Not inherited by the scripts.
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (within(place.entry, place.dorv_folder)) flags |= O_NOFOLLOW;
  bool created = false;
  int fd = ::open(path_.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path_.c_str(), flags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  if (fd < 0) {
    const int error = errno;
    if (error == ENXIO) {
      throw core::DorvError("--events names a FIFO or socket that no program is reading: " + shown +
                            " (start its reader first)");
    }
    if (error == ELOOP && (flags & O_NOFOLLOW)) {
      throw core::DorvError("--events cannot write through a link in the project's .dorv folder: " + shown);
    }
    throw core::OsError(error, "Cannot write the events file " + shown);
  }
  struct ::stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int error = errno;
    ::close(fd);
    throw core::OsError(error, "Cannot write the events file " + shown);
  }
  try {
    if (S_ISBLK(opened.st_mode)) throw core::DorvError("--events names a block device: " + shown);
    // A file made just now is none of the project's.
    if (!created) {
      for (const UsedFile& file : used_files(db)) {
        struct ::stat used {};
        if (::stat(file.path.c_str(), &used) == 0 && used.st_dev == opened.st_dev && used.st_ino == opened.st_ino) {
          refuse_used(file, shown);
        }
      }
    }
    // Emptied only once it is known to be the stream's own.
    if (S_ISREG(opened.st_mode) && ::ftruncate(fd, 0) != 0) {
      throw core::OsError(errno, "Cannot write the events file " + shown);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
#ifdef F_SETNOSIGPIPE
  // A reader gone while we write is a write error, not the end of the program.
  ::fcntl(fd, F_SETNOSIGPIPE, 1);
#endif
  std::lock_guard<std::mutex> lock(mutex_);
  fd_ = fd;
}

#endif

std::string RunEvents::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void RunEvents::write(RunEvent::Body body) {
  const bool last = std::holds_alternative<RunEnded>(body);
  const RunEvent event{utc_text(std::chrono::system_clock::now()), std::move(body)};
  // One line each; control characters in paths are escaped by the JSON writer.
  const std::string text = event.to_json().dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  // Scripts a stop left running may still end while the program ends.
  if (ended_) return;
  if (last) ended_ = true;
  if (fd_ < 0 || !failed_.empty()) return;
  // Unbuffered: each line is out when its event is told.
  if (const std::string error = write_all(fd_, text); !error.empty()) {
    failed_ = core::utf8_from_path(path_) + ": " + error;
  }
}

void RunEvents::run_started(const std::string& root, const std::vector<std::string>& containers, std::size_t scripts) {
  write(RunStarted{root, containers, scripts});
}

void RunEvents::script_started(const std::string& container, const std::string& script, const std::string& log) {
  write(ScriptStarted{container, script, log});
}

void RunEvents::script_skipped(const std::string& container, const std::string& script) {
  write(ScriptSkipped{container, script});
}

void RunEvents::script_ended(const std::string& container, const std::string& script, std::optional<int> exit_status,
                             double seconds, const std::string& log) {
  write(ScriptEnded{container, script, exit_status, !exit_status || *exit_status != 0, seconds, log});
}

void RunEvents::run_ended(const RunSummary& summary, RunEnding ending) {
  write(RunEnded{ending, summary.ran, summary.failed, summary.skipped, summary.up_to_date, summary.seconds});
}

}  // namespace dorv::analysis
