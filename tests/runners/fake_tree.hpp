#pragma once
// An in-memory Container tree whose scripts are real Python files in a
// temporary folder. Every script appends "start NAME" and "end NAME" to one
// log file, so tests read the order and the overlap of script processes
// from the log alone.
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/records.hpp"
#include "runners/hooks.hpp"
#include "support/script_log.hpp"
#include "support/temp_folder.hpp"

namespace dorv::test {

namespace fs = std::filesystem;
using core::Json;

struct ScriptEntry {
  ScriptEntry(std::string name_, int priority_ = 0, bool autorun_ = true, std::string body_ = "")
      : name(std::move(name_)), priority(priority_), autorun(autorun_), body(std::move(body_)) {}
  std::string name;
  int priority;
  bool autorun;
  // Python statements run between the start and end records.
  std::string body;
};

class FakeTree {
 public:
  FakeTree() : log_(dir_.path() / "log.txt") {}

  const fs::path& dir() const { return dir_.path(); }
  std::string id(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string script_path(const std::string& name) const { return (dir_.path() / (name + ".py")).string(); }

  // Adds a Container `name` (its id is dir/name) with children and scripts.
  void add(const std::string& name, const std::vector<std::string>& children,
           const std::vector<ScriptEntry>& scripts = {}) {
    Json child_ids = Json::array();
    for (const auto& child : children) child_ids.push_back(id(child));
    Json associations = Json::array();
    for (const auto& script : scripts) {
      write_script(script.name, script.body);
      associations.push_back(
          {{"script", script_path(script.name)}, {"priority", script.priority}, {"autorun", script.autorun}});
    }
    containers_.insert_or_assign(
        id(name), core::Container(Json{{"_id", id(name)}, {"children", child_ids}, {"scripts", associations}}));
  }

  void write_script(const std::string& name, const std::string& body) {
    write_text(script_path(name), logging_script(log_, name, body));
  }

  runners::Hooks hooks() const {
    runners::Hooks hooks;
    hooks.get_container = [this](const std::string& id) -> runners::ContainerSource {
      auto it = containers_.find(id);
      if (it == containers_.end()) throw core::DorvError("Could not find Container at " + id + ".");
      return it->second;
    };
    hooks.get_script_info = [](const Json& script) {
      return std::make_pair(script.get<std::string>(), script.get<std::string>());
    };
    return hooks;
  }

  // The log lines in the order they were written.
  std::vector<std::string> log() const { return read_log(log_); }

  // Names of the scripts in the order they started.
  std::vector<std::string> started() const { return started_in(log()); }

  // The largest number of scripts between their start and end records at once.
  int max_overlap() const {
    int running = 0, most = 0;
    for (const auto& line : log()) {
      if (line.rfind("start ", 0) == 0) most = std::max(most, ++running);
      if (line.rfind("end ", 0) == 0) --running;
    }
    return most;
  }

  // Position of a record in the log; -1 when absent.
  int position(const std::string& record) const {
    const auto lines = log();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == record) return static_cast<int>(i);
    }
    return -1;
  }

  static std::string python_text(const std::string& text) { return test::python_text(text); }

  // Python body: waits (up to 30 s) until the other script has started.
  std::string wait_for_start(const std::string& other) const {
    return "deadline = time.time() + 30\n"
           "while 'start " +
           other + "' not in open(" + python_text(log_.string()) +
           ").read().split('\\n'):\n"
           "    if time.time() > deadline:\n"
           "        rec('timeout " +
           other +
           "')\n"
           "        break\n"
           "    time.sleep(0.01)\n";
  }

 private:
  TempFolder dir_{"dorv-runner-"};
  fs::path log_;
  std::map<std::string, core::Container> containers_;
};

}  // namespace dorv::test
