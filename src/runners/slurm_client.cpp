#include "runners/slurm_client.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include "core/errors.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace dorv::runners::slurm {

bool finished_state(const std::string& state) {
  static const std::set<std::string> finished = {"COMPLETED", "FAILED",        "CANCELLED",   "TIMEOUT",
                                                 "NODE_FAIL", "OUT_OF_MEMORY", "BOOT_FAIL",   "DEADLINE",
                                                 "PREEMPTED", "REVOKED",       "SPECIAL_EXIT"};
  return finished.contains(state);
}

std::string find_on_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return std::filesystem::exists(program) ? program : std::string();
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(candidate, ignored) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return {};
}

#ifndef _WIN32
CommandResult run_command(const std::vector<std::string>& args) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw core::OsError(errno, "Could not start " + args.at(0));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw core::OsError(errno, "Could not start " + args.at(0));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw core::OsError(spawned, "Could not start " + args.at(0));
  }
  CommandResult result;
  int fds_open[2] = {out[0], err[0]};
  while (fds_open[0] >= 0 || fds_open[1] >= 0) {
    pollfd fds[2] = {{fds_open[0], POLLIN, 0}, {fds_open[1], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[8192];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds_open[i] = -1;
      }
    }
  }
  for (int fd : fds_open) {
    if (fd >= 0) ::close(fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
#else
CommandResult run_command(const std::vector<std::string>& args) {
  throw core::DorvError("Slurm programs are not run on this platform: " + args.at(0));
}
#endif

namespace {
std::string first_line(const std::string& text) {
  const std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? text : line;
}

std::string joined_ids(const std::vector<std::string>& ids) {
  std::string text;
  for (const auto& id : ids) text += (text.empty() ? "" : ",") + id;
  return text;
}
}  // namespace

void CommandClient::check_available() {
  for (const char* program : {"sbatch", "squeue", "scancel", "scontrol"}) {
    if (find_on_path(program).empty()) {
      throw core::DorvError(std::string("Cannot run on Slurm: ") + program +
                            " was not found on the PATH (is the Slurm client installed?).");
    }
  }
  const CommandResult ping = run_command({"scontrol", "ping"});
  if (ping.status != 0 || ping.out.find("UP") == std::string::npos) {
    const std::string said = first_line(ping.out.empty() ? ping.err : ping.out);
    throw core::DorvError("Cannot run on Slurm: the controller does not answer (scontrol ping: " + said + ").");
  }
}

std::string CommandClient::submit(const std::vector<std::string>& args, const std::string& script_file) {
  std::vector<std::string> command = {"sbatch", "--parsable"};
  command.insert(command.end(), args.begin(), args.end());
  command.push_back(script_file);
  const CommandResult result = run_command(command);
  // --parsable prints "id" or "id;cluster".
  const std::string id = first_line(result.out).substr(0, first_line(result.out).find(';'));
  if (result.status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
    throw core::DorvError("sbatch refused the job: " + first_line(result.err.empty() ? result.out : result.err));
  }
  return id;
}

std::map<std::string, JobState> CommandClient::states(const std::vector<std::string>& ids) {
  std::map<std::string, JobState> states;
  if (ids.empty()) return states;
  const CommandResult result = run_command({"squeue", "-h", "-t", "all", "-j", joined_ids(ids), "-o", "%i|%T|%r"});
  if (result.status != 0) {
    // Every one of the ids already purged by the controller.
    if (result.err.find("Invalid job id") != std::string::npos) return states;
    throw core::DorvError("squeue failed: " + first_line(result.err));
  }
  std::stringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto first = line.find('|');
    const auto second = line.find('|', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    states[line.substr(0, first)] = JobState{line.substr(first + 1, second - first - 1), line.substr(second + 1)};
  }
  return states;
}

void CommandClient::cancel(const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  std::vector<std::string> command = {"scancel"};
  command.insert(command.end(), ids.begin(), ids.end());
  const CommandResult result = run_command(command);
  if (result.status != 0) throw core::DorvError("scancel failed: " + first_line(result.err));
}

namespace {
std::mutex client_mutex;
std::shared_ptr<Client>& client_slot() {
  static std::shared_ptr<Client> client;
  return client;
}
}  // namespace

std::shared_ptr<Client> default_client() {
  std::lock_guard<std::mutex> lock(client_mutex);
  if (!client_slot()) client_slot() = std::make_shared<CommandClient>();
  return client_slot();
}

void set_default_client(std::shared_ptr<Client> client) {
  std::lock_guard<std::mutex> lock(client_mutex);
  client_slot() = std::move(client);
}

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == '\'') {
      if (c == '\'') quote = 0;
      else word += c;
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && i + 1 < text.size() && std::string("\"\\$`").find(text[i + 1]) != std::string::npos) {
        word += text[++i];
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      in_word = true;
      if (c == '\'' || c == '"') quote = c;
      else if (c == '\\' && i + 1 < text.size()) word += text[++i];
      else word += c;
    }
  }
  if (quote != 0) throw core::ValueError("--sbatch-args has an unclosed quote: " + text);
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

std::string comment_text(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace dorv::runners::slurm
