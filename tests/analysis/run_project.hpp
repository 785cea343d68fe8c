#pragma once
// A throw-away project for run tests: Containers with `_scripts.json`
// entries pointing at Python scripts that append "start NAME" / "end NAME"
// to one log file, plus a way to start `dorv run` as a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../store/project_fixture.hpp"
#include "core/json.hpp"
#include "support/messages.hpp"
#include "support/script_log.hpp"

extern char** environ;

namespace dorv::analysis::testing {

using core::Json;

using dorv::test::eventually;
using dorv::test::python_text;
using dorv::test::read_text;

class RunProject {
 public:
  const store::testing::ProjectFolder& folder() const { return folder_; }
  std::string str(const std::string& relative = "") const { return folder_.str(relative); }
  // In a dot-folder, which no run takes for project content: the scripts
  // rewrite it, and a rewritten project file is a notice of its own.
  std::string log_path() const { return folder_.str(".test/log.txt"); }

  // A Container folder (relative to the root, "" for the root).
  void container(const std::string& relative) const { folder_.container(relative, Json{{"name", relative}}); }

  // scripts/NAME.py recording its start and end around `body`.
  std::string script(const std::string& name, const std::string& body = "") const {
    std::filesystem::create_directories(folder_.path() / ".test");
    return folder_.write("scripts/" + name + ".py", dorv::test::logging_script(log_path(), name, body)).string();
  }

  // `_scripts.json` of a Container: (name, priority) pairs in root form.
  void associate(const std::string& relative, const std::vector<std::pair<std::string, int>>& scripts) const {
    Json entries = Json::array();
    for (const auto& [name, priority] : scripts) {
      entries.push_back({{"script", "root:/scripts/" + name + ".py"}, {"priority", priority}, {"autorun", true}});
    }
    folder_.scripts(relative, entries);
  }

  std::vector<std::string> log() const { return dorv::test::read_log(log_path()); }
  std::vector<std::string> started() const { return dorv::test::started_in(log()); }
  bool logged(const std::string& record) const {
    const auto lines = log();
    return std::find(lines.begin(), lines.end(), record) != lines.end();
  }

 private:
  store::testing::ProjectFolder folder_;
};

// A `dorv`-like program running as a child process, its output in files.
class ChildRun {
 public:
  ChildRun(const std::vector<std::string>& args, const std::filesystem::path& output_dir)
      : out_(output_dir / "stdout.txt"), err_(output_dir / "stderr.txt") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildRun() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  void signal(int signum) const { ::kill(pid_, signum); }

  // Exit status; -1 when the program did not end within `limit` (it is killed).
  int wait(std::chrono::milliseconds limit = std::chrono::minutes(1)) {
    if (status_) return *status_;
    for (auto i = limit.count() / 10; i > 0; --i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return *status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    status_ = -1;
    return -1;
  }

  std::string out() const { return read_text(out_); }
  std::string err() const { return read_text(err_); }

 private:
  std::filesystem::path out_;
  std::filesystem::path err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace dorv::analysis::testing
