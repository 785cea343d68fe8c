#include "store/provenance_note.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#endif

#include "core/paths.hpp"
#include "core/state_folder.hpp"
#include "format/names.hpp"
#include "store/local_project.hpp"

namespace dorv::store {
namespace fs = std::filesystem;
using core::Json;

namespace {

struct Note {
  std::mutex mutex;
  std::string project_root;
  Json assets = Json::array();
  Json python = Json::object();
  Json modules = Json::object();
  int channel = -1;
};

Note& note() {
  static Note* const instance = new Note;  // outlives the interpreter's exit handlers
  return *instance;
}

// False when nothing of it could be written.
bool send_note(int fd, const std::string& text) {
#ifdef _WIN32
  (void)fd;
  (void)text;
  return false;
#else
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    // Cut short after a part was written, the run gets a note it cannot read: told as a notice.
    if (n <= 0) return at != text.data();
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
#endif
}

// Called with the note's mutex held.
void write_note(const Note& n) {
  const std::optional<std::string> relative = environment_value(provenance_note_variable);
  if (!relative || relative->empty() || n.project_root.empty()) return;
  const fs::path state = core::path_from_utf8(n.project_root) / format::state_folder_name;
  std::error_code error;
  // A project without its state folder keeps no records; a link there is refused below.
  if (!fs::exists(fs::symlink_status(state, error))) return;
  const Json document{{"assets", n.assets}, {"python", n.python}, {"modules", n.modules}};
  std::string text = document.dump();
  if (n.channel >= 0 && text.size() <= max_channel_note && send_note(n.channel, text)) return;
  core::StateFolder(state).write_file(core::path_from_utf8(*relative), text);
}

}  // namespace

void note_made_asset(const std::string& project_root, const std::string& asset_folder) {
  if (!environment_value(provenance_note_variable)) return;
  Note& n = note();
  std::lock_guard<std::mutex> lock(n.mutex);
  n.project_root = project_root;
  for (const auto& known : n.assets) {
    if (known == asset_folder) return;  // rewritten: noted already
  }
  // Written once, at the script's exit (note_modules): one write per script.
  n.assets.push_back(asset_folder);
}

void note_interpreter(const std::string& executable, const std::string& version) {
  Note& n = note();
  std::lock_guard<std::mutex> lock(n.mutex);
  n.python = Json{{"executable", executable}, {"version", version}};
}

bool provenance_noted() {
  Note& n = note();
  std::lock_guard<std::mutex> lock(n.mutex);
  return !n.assets.empty();
}

void note_modules(const core::Json& modules) {
  Note& n = note();
  std::lock_guard<std::mutex> lock(n.mutex);
  if (n.assets.empty()) return;
  n.modules = modules.is_object() ? modules : Json::object();
  write_note(n);
}

void note_channel(int fd) {
  Note& n = note();
  std::lock_guard<std::mutex> lock(n.mutex);
  n.channel = fd;
}

}  // namespace dorv::store
