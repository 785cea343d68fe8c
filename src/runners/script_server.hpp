#pragma once
// A Python process that has imported `dorv` and the modules a run names and
// forks one child per script (python/dorv/_script_server.py): `run --warm`.
// It is `python -c BOOT MODULE...`, found on the PATH as scripts find it, so
// the interpreter that runs scripts also runs the server, with the `dorv`
// package that interpreter imports. It listens only on its end of a socket
// pair made here; it ends, and kills what it still runs, when this end
// closes, however the program ends. POSIX only (it forks).
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runners/dorv_env.hpp"
#include "runners/script_launcher.hpp"

namespace dorv::runners {

// What `run --warm` asks for.
struct WarmStart {
  // Modules the server imports besides `dorv`.
  std::vector<std::string> preload;
};

// Modules named in `--preload a,b.c`; ValueError naming one that is not a
// dotted Python name.
std::vector<std::string> preload_modules(const std::string& text);

// The `run` options asking for `warm` ("--warm", "--preload", "a,b"): what
// batch jobs pass on to their own runs.
std::vector<std::string> warm_arguments(const WarmStart& warm);

// A server that could not start or stopped: the evaluation ends with it.
class ScriptServerError : public LaunchFailure {
 public:
  explicit ScriptServerError(const std::string& message) : LaunchFailure(message) {}
};

class ScriptServer {
 public:
  struct Reply {
    enum class Kind { started, exited, failed };
    Kind kind = Kind::started;
    std::uint64_t id = 0;
    long long value = 0;  // pid, or the exit status (minus the signal)
    std::string message;  // failed
  };

  // Starts the server with `env` and waits until it has imported what it
  // imports. ScriptServerError naming the cause when it cannot.
  ScriptServer(const Environment& env, const std::vector<std::string>& preload);
  // Closes the socket: the server ends (it is killed after a short wait).
  ~ScriptServer();
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;

  // Asks for `script_path` to run with `env`, these descriptors as its
  // standard streams and this process's working directory. Returns the
  // request's id; replies come later.
  std::uint64_t request(const std::string& script_path, const Environment& env, int in, int out, int err);

  // The socket, to wait for replies on.
  int fd() const { return socket_; }
  // Replies read so far and not yet taken, after reading what the socket
  // holds without waiting. ScriptServerError when the server is gone.
  std::deque<Reply>& replies();
  // Waits for the reply `kind` to request `id`; others stay queued.
  Reply wait_for(std::uint64_t id, Reply::Kind kind);
  bool alive() const { return alive_; }

 private:
  // False at the end of the socket.
  bool read_available();
  [[noreturn]] void lost();

  int pid_ = 0;
  int socket_ = -1;
  bool alive_ = true;
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::string> base_;  // the environment it started with
  std::string input_;
  std::deque<Reply> replies_;
};

}  // namespace dorv::runners
