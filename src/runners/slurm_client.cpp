/*
 * Drives Slurm through its command-line programs and prepares text for batch scripts.
 * CommandClient builds an argument list per call, run_command runs it without a shell, and the
 * printed text is cut into job ids and states; a non-zero status becomes a DorvError quoting what
 * the program said, except where squeue no longer knows the ids. One client is shared by the whole
 * process behind a mutex and made on first use. The text helpers at the end keep no state.
 */
#include "runners/slurm_client.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include "core/errors.hpp"
#include "runners/process_spawn.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace dorv::runners::slurm {

// A state not listed counts as unfinished, so a caller that polls until this is true goes on
// waiting for it.
bool finished_state(const std::string& state) {
  static const std::set<std::string> finished = {"COMPLETED", "FAILED",        "CANCELLED",   "TIMEOUT",
                                                 "NODE_FAIL", "OUT_OF_MEMORY", "BOOT_FAIL",   "DEADLINE",
                                                 "PREEMPTED", "REVOKED",       "SPECIAL_EXIT"};
  return finished.contains(state);
}

std::string find_on_path(const std::string& program) {
  // A name with a slash is a path already and is checked where it points, without a search; here
  // existing is enough.
  if (program.find('/') != std::string::npos) return std::filesystem::exists(program) ? program : std::string();
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // A shell reads an empty PATH entry as the working directory; here it is skipped.
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    std::error_code ignored;
    // Folders can carry the execute bit too, hence the test for a regular file. The error code
    // keeps an unreadable PATH folder from throwing and ending the search.
    if (std::filesystem::is_regular_file(candidate, ignored) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return {};
}

CommandResult run_command(const std::vector<std::string>& args) {
  ProgramResult result;
  try {
    result = run_program(args);
  } catch (const std::system_error& e) {
    throw core::OsError(e.code(), "Could not start " + args.at(0));
  }
  // A negative code is minus the signal: -9 becomes 128 + 9 = 137, as a shell reports it.
  const int status = result.returncode < 0 ? 128 - result.returncode : result.returncode;
  return CommandResult{status, std::move(result.out), std::move(result.err)};
}

namespace {
// When the text starts with a line break the whole text comes back, so an error message still
// shows something.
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
  // The status alone is not relied on; `UP` must appear as well. It may stand anywhere, so one
  // answering controller among several is enough.
  if (ping.status != 0 || ping.out.find("UP") == std::string::npos) {
    const std::string said = first_line(ping.out.empty() ? ping.err : ping.out);
    throw core::DorvError("Cannot run on Slurm: the controller does not answer (scontrol ping: " + said + ").");
  }
}

std::string CommandClient::submit(const std::vector<std::string>& args, const std::string& script_file) {
  std::vector<std::string> command = {"sbatch", "--parsable"};
  command.insert(command.end(), args.begin(), args.end());
  // The script goes last because sbatch hands whatever follows it to the script as arguments.
  command.push_back(script_file);
  const CommandResult result = run_command(command);
  // --parsable prints "id" or "id;cluster".
  const std::string id = first_line(result.out).substr(0, first_line(result.out).find(';'));
  // `123;east` has become `123` by now. Anything but digits is refused, so a stray message cannot
  // pass for a job id.
  if (result.status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
    throw core::DorvError("sbatch refused the job: " + first_line(result.err.empty() ? result.out : result.err));
  }
  return id;
}

std::map<std::string, JobState> CommandClient::states(const std::vector<std::string>& ids) {
  std::map<std::string, JobState> states;
  if (ids.empty()) return states;
  // `-t all` includes finished jobs, which squeue leaves out by default.
  const CommandResult result = run_command({"squeue", "-h", "-t", "all", "-j", joined_ids(ids), "-o", "%i|%T|%r"});
  if (result.status != 0) {
    // Every one of the ids already purged by the controller.
    if (result.err.find("Invalid job id") != std::string::npos) return states;
    // Thrown instead of returning an empty map, which would read as the controller having
    // forgotten all the jobs.
    throw core::DorvError("squeue failed: " + first_line(result.err));
  }
  std::stringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    // `42|PENDING|Dependency` gives job 42 that state and reason. The reason comes last, so a bar
    // inside it does no harm; lines with fewer than two bars are skipped.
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
// Callers must hold client_mutex while they use the returned reference. The static inside is built
// on first call, so start-up order does not matter.
std::shared_ptr<Client>& client_slot() {
  static std::shared_ptr<Client> client;
  return client;
}
}  // namespace

std::shared_ptr<Client> default_client() {
  std::lock_guard<std::mutex> lock(client_mutex);
  // Setting a null client therefore brings a new CommandClient on the next call. Callers hold
  // their own shared pointer, so replacing the client does not pull it from under them.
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
  // Tells an empty word from no word: `a '' "b c"` gives `a`, an empty word and `b c`.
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
        // Within double quotes a backslash escapes just these four characters; before others it
        // stays in the word.
        word += text[++i];
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it is cleared before the next word.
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

// A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: `it's` becomes `'it'\''s'`.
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
    // As a signed char, a UTF-8 byte from 0x80 up would be negative and pass for a control
    // character.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      // Doubled so that a backslash and `n` in the text stay distinct from an escaped line break.
      shown += "\\\\";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      // Room for the backslash, `x`, two hex digits and the closing zero.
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
