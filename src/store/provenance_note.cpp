#include "store/provenance_note.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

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
};

Note& note() {
  static Note* const instance = new Note;  // outlives the interpreter's exit handlers
  return *instance;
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
  core::StateFolder(state).write_file(core::path_from_utf8(*relative), document.dump());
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

}  // namespace dorv::store
