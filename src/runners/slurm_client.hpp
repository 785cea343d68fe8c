#pragma once
// What Dorv asks of Slurm: submit a batch script, read the states of jobs,
// cancel jobs. `CommandClient` runs the Slurm programs (sbatch, squeue,
// scancel, scontrol); tests put a fake in its place.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dorv::runners::slurm {

struct JobState {
  std::string state;   // as Slurm names it: PENDING, RUNNING, COMPLETED, FAILED, CANCELLED, ...
  std::string reason;  // why it waits or ended ("Dependency", "DependencyNeverSatisfied", "None")
};

// True for a state a job never leaves.
bool finished_state(const std::string& state);

class Client {
 public:
  virtual ~Client() = default;
  // DorvError saying what is missing when jobs cannot be submitted here.
  virtual void check_available() = 0;
  // Submits the batch script in `script_file` with sbatch `args`; returns the job id.
  virtual std::string submit(const std::vector<std::string>& args, const std::string& script_file) = 0;
  // The states of those of `ids` the controller still knows.
  virtual std::map<std::string, JobState> states(const std::vector<std::string>& ids) = 0;
  virtual void cancel(const std::vector<std::string>& ids) = 0;
};

// The Slurm programs found on the PATH.
class CommandClient final : public Client {
 public:
  void check_available() override;
  std::string submit(const std::vector<std::string>& args, const std::string& script_file) override;
  std::map<std::string, JobState> states(const std::vector<std::string>& ids) override;
  void cancel(const std::vector<std::string>& ids) override;
};

// The client the program uses unless one is set (tests set a fake).
std::shared_ptr<Client> default_client();
void set_default_client(std::shared_ptr<Client> client);

struct CommandResult {
  int status = 0;  // exit status, or 128 + the signal
  std::string out;
  std::string err;
};

// Runs `args` (args[0] found on the PATH, no shell) to its end, standard
// input empty; OsError when it cannot start.
CommandResult run_command(const std::vector<std::string>& args);

// The full path of `program` on the PATH; empty when it is not there.
std::string find_on_path(const std::string& program);

// Words of an --sbatch-args text: split at blanks, with single and double
// quotes and backslashes as a shell reads them (nothing is expanded).
// ValueError for an unclosed quote.
std::vector<std::string> split_words(const std::string& text);

// `text` quoted for a POSIX shell script.
std::string shell_quote(const std::string& text);

// `text` as it may stand in a shell comment: a line break (or any other
// control character) would end the comment and start a command, so those and
// the backslash are written as escapes (\n, \x1b, \\).
std::string comment_text(const std::string& text);

}  // namespace dorv::runners::slurm
