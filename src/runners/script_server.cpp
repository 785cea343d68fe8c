/*
 * Keeps one Python process running that starts scripts on request, and turns its text replies into
 * typed ones. The constructor forks the server with one end of a socket pair as descriptor 3 and
 * blocks until it answers "ready". From then on request() sends length-prefixed messages along
 * with open descriptors, read_available() gathers reply bytes in input_, and replies() cuts those
 * into lines and queues them in replies_, where wait_for() looks for the one it needs. When the
 * socket ends or fails, lost() clears alive_, so later requests throw too. pid_ goes back to zero
 * once the child is reaped, because its number may then belong to another process.
 */
#include "runners/script_server.hpp"

#include <uv.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "core/unique_fd.hpp"
#include "runners/script_failure.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace dorv::runners {

namespace {
// `start` is true while a dotted part still lacks its first character. That refuses ".a" and
// "a..b" at the dot, "2a" at the digit, and "" and "a." at the final test, while "a.b2" passes.
bool module_name(const std::string& name) {
  bool start = true;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (c == '.') {
      if (start) return false;
      start = true;
    } else if (letter || (digit && !start)) {
      start = false;
    } else {
      return false;
    }
  }
  return !start;
}
}  // namespace

// Blanks around a name are dropped and empty names are skipped, so "a, b.c," gives {"a", "b.c"}.
// An accepted name holds no comma or blank, which is why warm_arguments() can join names with
// commas and have them read back unchanged here.
std::vector<std::string> preload_modules(const std::string& text) {
  std::vector<std::string> modules;
  std::size_t begin = 0;
  // With `<=` an empty last piece still gets its turn; the loop ends once `begin` is end + 1 with
  // `end` at the size of the text.
  while (begin <= text.size()) {
    std::size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(begin, end - begin);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) {
      if (!module_name(name)) throw core::ValueError("--preload: '" + name + "' is not a module name.");
      modules.push_back(name);
    }
    begin = end + 1;
  }
  return modules;
}

std::vector<std::string> warm_arguments(const WarmStart& warm) {
  std::vector<std::string> args = {"--warm"};
  if (warm.preload.empty()) return args;
  std::string modules;
  for (const auto& name : warm.preload) modules += (modules.empty() ? "" : ",") + name;
  args.insert(args.end(), {"--preload", modules});
  return args;
}

#ifdef _WIN32

// No object ever exists on Windows, since the constructor throws; the members below only satisfy
// the linker.
ScriptServer::ScriptServer(const Environment&, const std::vector<std::string>&) {
  throw ScriptServerError("--warm starts scripts by forking a Python process, which Windows cannot do.");
}
ScriptServer::~ScriptServer() = default;
std::uint64_t ScriptServer::request(const std::string&, const Environment&, int, int, int) { lost(); }
std::deque<ScriptServer::Reply>& ScriptServer::replies() { return replies_; }
ScriptServer::Reply ScriptServer::wait_for(std::uint64_t, Reply::Kind) { lost(); }
bool ScriptServer::read_available() { return false; }
void ScriptServer::lost() { throw ScriptServerError("The script server stopped unexpectedly."); }

#else

namespace {

// Imports the server from the `dorv` package the interpreter finds, with
// no working directory on sys.path (a `python -m` would put it there).
const char* const boot_code =
    "import sys, os\n"
    "if sys.path and sys.path[0] == '': del sys.path[0]\n"
    "from dorv._script_server import main\n"
    "r = main(sys.argv[1:])\n"
    "r is None or os._exit(r)\n";

// A descriptor above the standard ones and the server's socket, close-on-exec.
int moved_up(int fd) {
  // Descriptor 3 is moved as well: dup2 of 3 onto itself would do nothing and leave close-on-exec
  // set, so exec would close the server's socket.
  if (fd > 3) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return moved;
}

// waitpid is called without WUNTRACED, so a status that is not a signal's is a normal exit: exit
// code 3 reads "exit status 3".
std::string status_text(int status) {
  if (WIFSIGNALED(status)) {
    const std::string name = signal_repr(WTERMSIG(status));
    return "ended by signal " + std::to_string(WTERMSIG(status)) + (name.empty() ? "" : " " + name);
  }
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

// The server's end, once it has closed its socket: a status text, or "".
std::string reap(int pid, std::chrono::milliseconds limit) {
  // Polls with WNOHANG every 5 ms because waitpid has no time limit of its own. The child is tried
  // at least once before the deadline counts, and the steady clock keeps a changed system time
  // from stretching the wait. An empty text means nothing was reaped, either because time ran out
  // or because waitpid failed.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const int reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) return status_text(status);
    if (reaped < 0 && errno != EINTR) return "";
    if (std::chrono::steady_clock::now() >= deadline) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Trailing line breaks and blanks are cut off first, so "Traceback\nImportError: x\n" gives
// "ImportError: x" and not the empty text after the last break.
std::string last_line(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// Sends all of `data`, going on after partial writes. At most four descriptors fit, as `control`
// has room for no more.
void send_all(int socket, const std::string& data, const int* fds, std::size_t fd_count) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    msghdr message{};
    iovec part{const_cast<char*>(data.data() + sent), data.size() - sent};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    // The descriptors travel with the first bytes only. An interrupted first call leaves `sent` at
    // 0 and attaches them again; once a byte is out they are not repeated, or the server would
    // receive duplicates.
    if (sent == 0 && fd_count > 0) {
      message.msg_control = control;
      message.msg_controllen = CMSG_SPACE(sizeof(int) * fd_count);
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int) * fd_count);
      std::memcpy(CMSG_DATA(header), fds, sizeof(int) * fd_count);
    }
#ifdef MSG_NOSIGNAL
    const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
#else
    const ssize_t n = ::sendmsg(socket, &message, 0);
#endif
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A socket that an event loop watches is non-blocking.
        pollfd writable{socket, POLLOUT, 0};
        ::poll(&writable, 1, -1);
        continue;
      }
      throw std::system_error(errno, std::generic_category(), "script server");
    }
    sent += static_cast<std::size_t>(n);
  }
}

using Fd = core::UniqueFd;

}  // namespace

ScriptServer::ScriptServer(const Environment& env, const std::vector<std::string>& preload) {
  const std::string failed = "Could not start the script server: ";
  // Close-on-exec from the start: no script started meanwhile may hold them.
  uv_os_sock_t pair[2];
  if (const int err = uv_socketpair(SOCK_STREAM, 0, pair, 0, 0); err != 0) {
    throw ScriptServerError(failed + uv_strerror(err));
  }
  // Owned from here on, so every throw below closes both ends.
  Fd ours(pair[0]), theirs(pair[1]);
#ifdef SO_NOSIGPIPE
  // No MSG_NOSIGNAL here: a server gone while we write must not end the program.
  const int on = 1;
  ::setsockopt(ours.get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  uv_file err_pipe[2];
  if (const int err = uv_pipe(err_pipe, 0, 0); err != 0) throw ScriptServerError(failed + uv_strerror(err));
  Fd err_read(err_pipe[0]), err_write(err_pipe[1]);
  // Above the descriptors the server gets, so the dup2s below never clash.
  theirs.reset(moved_up(theirs.release()));
  err_write.reset(moved_up(err_write.release()));

  // The word after the shell text becomes $0, so boot_code is $1; after the shift "$@" holds just
  // the modules, which Python sees as sys.argv[1:]. `exec` replaces the shell instead of leaving
  // it as a parent, so pid_ is the process that was started and not a shell waiting for it.
  std::vector<std::string> args = {"/bin/sh", "-c", "boot=$1; shift; exec python -c \"$boot\" \"$@\"", "dorv",
                                   boot_code};
  args.insert(args.end(), preload.begin(), preload.end());
  // execve needs arrays of char pointers ended by a null one. They are built before the fork
  // because allocating memory in the child is not async-signal-safe, and they point into `args`
  // and `env_copy`, which must not change until then.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Environment env_copy = env;
  std::vector<char*> envp;
  for (auto& entry : env_copy) envp.push_back(entry.data());
  envp.push_back(nullptr);
  Fd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC)), null_out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (null_in.get() < 0 || null_out.get() < 0) throw ScriptServerError(failed + "/dev/null: " + std::strerror(errno));
  null_in.reset(moved_up(null_in.release()));
  null_out.reset(moved_up(null_out.release()));
  // fork and exec rather than posix_spawn: glibc's posix_spawn leaves the
  // two signals it keeps for itself (32 and 33) ignored in the child, and
  // the scripts would inherit that; a plain run's do not.
  sigset_t all, previous;
  // With all signals blocked across the fork, none of this program's handlers can run in the child
  // before they are reset there.
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    // An ignored signal stays ignored through exec, so each one goes back to its default. This has
    // to come before the mask is cleared below, or a signal arriving in between would run a
    // handler of this program in the child. Numbers that cannot be changed, such as SIGKILL, just
    // make the call fail.
    for (int number = 1; number < NSIG; ++number) ::sigaction(number, &standard, nullptr);
    // A process group of its own: Ctrl-C at the terminal is the program's to pass on.
    ::setpgid(0, 0);
    // The copies dup2 makes lack close-on-exec and survive into the server; the originals close at
    // exec.
    if (::dup2(null_in.get(), 0) < 0 || ::dup2(null_out.get(), 1) < 0 || ::dup2(err_write.get(), 2) < 0 ||
        ::dup2(theirs.get(), 3) < 0) {
      ::_exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve("/bin/sh", argv.data(), envp.data());
    ::_exit(127);
  }
  // Saved at once, since a later call may overwrite errno.
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) throw ScriptServerError(failed + "fork: " + std::strerror(fork_error));
  pid_ = pid;
  // request() sends only differences from this map, so it must hold what the server was given.
  // Entries without a name or without "=" are left out here and there alike.
  for (const auto& entry : env) {
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos && equals > 0) base_[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  // While this process held the server's ends open, the reads below would never see the end of
  // either stream.
  theirs.reset();
  err_write.reset();

  // Until it is ready its error output says what went wrong; then it has none.
  std::string errors;
  std::string reply;
  bool socket_open = true;
  bool errors_open = true;
  // Both streams are watched together: a server that fills the error pipe while importing would
  // block, and never answer, if only the socket were read.
  while (socket_open && reply.find('\n') == std::string::npos) {
    pollfd watched[2] = {{ours.get(), POLLIN, 0}, {err_read.get(), static_cast<short>(errors_open ? POLLIN : 0), 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[4096];
    if (watched[1].revents != 0) {
      const ssize_t n = ::read(err_read.get(), buffer, sizeof buffer);
      if (n > 0) {
        errors.append(buffer, static_cast<std::size_t>(n));
        // Only the last line matters for the message, so a long text is cut to its tail: 17000
        // bytes lose the first 8808 and keep 8192.
        if (errors.size() > 16384) errors.erase(0, errors.size() - 8192);
      } else if (n == 0 || errno != EINTR) {
        errors_open = false;
      }
    }
    if (watched[0].revents != 0) {
      const ssize_t n = ::read(ours.get(), buffer, sizeof buffer);
      if (n > 0) {
        reply.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        socket_open = false;
      }
    }
  }
  const std::string first = reply.substr(0, reply.find('\n'));
  if (first == "ready") {
    // Bytes that came in the same read after "ready" and its line break already belong to replies,
    // so they become the start of input_.
    input_ = reply.substr(first.size() + 1);
    socket_ = ours.release();
    return;
  }
  // Closed before the error output is drained: a server still waiting on the socket would
  // otherwise hold the pipe open, and the loop below would not end.
  ours.reset();
  // Whatever remains of its error output, once it has ended.
  while (errors_open) {
    char buffer[4096];
    const ssize_t n = ::read(err_read.get(), buffer, sizeof buffer);
    if (n > 0) {
      errors.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      errors_open = false;
    }
  }
  const std::string status = reap(pid_, std::chrono::seconds(5));
  pid_ = 0;
  std::string cause;
  // A reason the server gave itself is used as it stands. Otherwise the last line of its error
  // output serves, which for a Python traceback is the exception, with the exit status added when
  // it is known.
  if (first.rfind("error ", 0) == 0) {
    cause = first.substr(6);
  } else {
    cause = last_line(errors);
    if (cause.empty()) cause = "python -c ... ended before it was ready";
    if (!status.empty()) cause += " (" + status + ")";
  }
  throw ScriptServerError(failed + cause);
}

ScriptServer::~ScriptServer() {
  if (socket_ >= 0) ::close(socket_);
  // Needed before any call with pid_: kill with 0 would signal this program's own process group,
  // and waitpid with 0 would take any child of that group.
  if (pid_ <= 0) return;
  if (reap(pid_, std::chrono::seconds(2)).empty()) {
    ::kill(pid_, SIGKILL);
    reap(pid_, std::chrono::seconds(1));
  }
}

std::uint64_t ScriptServer::request(const std::string& script_path, const Environment& env, int in, int out, int err) {
  if (!alive_) lost();
  // Opened anew for each request, so the script gets the directory that is current now and not the
  // one from the server's start.
  Fd cwd(::open(".", O_RDONLY | O_CLOEXEC));
  if (cwd.get() < 0) {
    throw std::system_error(errno, std::generic_category(), "Could not open the working directory for a script");
  }
  // A program may run with its standard input closed, and sendmsg refuses to pass a descriptor
  // that is not open, so /dev/null takes its place.
  Fd null_input;
  if (::fcntl(in, F_GETFD) < 0) {
    null_input.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    in = null_input.get();
  }
  const std::uint64_t id = next_id_++;
  // The message is the id, the path and the environment changes, separated by zero bytes, which
  // neither a path nor an entry can contain. If the server started with A=1 and B=2 and the script
  // wants A=1 and C=3, the changes are "C=3" and then "B": an entry with "=" sets, a bare name
  // removes.
  std::string payload = std::to_string(id);
  payload += '\0';
  payload += script_path;
  // What differs from the environment the server started with: the
  // interpreter's own start (a launcher such as a pyenv shim) may have
  // changed that one, as it changes a script's when it starts it.
  std::map<std::string, bool> seen;
  for (const auto& entry : env) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    const std::string name = entry.substr(0, equals);
    seen[name] = true;
    const auto found = base_.find(name);
    if (found != base_.end() && found->second == entry.substr(equals + 1)) continue;
    payload += '\0';
    payload += entry;
  }
  for (const auto& [name, value] : base_) {
    if (seen.count(name) != 0) continue;
    payload += '\0';
    payload += name;
  }
  const std::uint32_t size = static_cast<std::uint32_t>(payload.size());
  std::string message;
  message.reserve(4 + payload.size());
  // The length goes first, highest byte first: 258 is sent as 0, 0, 1, 2.
  for (int shift : {24, 16, 8, 0}) message += static_cast<char>((size >> shift) & 0xff);
  message += payload;
  // The order is the message's convention: input, output, errors, working directory. The kernel
  // holds its own references to descriptors in flight, so `cwd` and `null_input` may close when
  // this returns.
  const int fds[4] = {in, out, err, cwd.get()};
  try {
    send_all(socket_, message, fds, 4);
  } catch (const std::system_error&) {
    lost();
  }
  return id;
}

bool ScriptServer::read_available() {
  char buffer[4096];
  for (;;) {
    // MSG_DONTWAIT keeps this from blocking even when nobody has made the socket non-blocking. The
    // loop reads until the socket is empty (true) or has ended or failed (false).
    const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      input_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return false;
  }
}

std::deque<ScriptServer::Reply>& ScriptServer::replies() {
  // The end is only noted here; lost() is called after the loop, once the complete lines already
  // received have been handled.
  const bool ended = !alive_ || !read_available();
  // A line whose break has not arrived stays in input_ until a later call completes it.
  for (std::size_t end; (end = input_.find('\n')) != std::string::npos;) {
    const std::string line = input_.substr(0, end);
    input_.erase(0, end + 1);
    const std::size_t first = line.find(' ');
    // Only the first two blanks separate fields, so a message may contain blanks: "failed 7 no
    // such file" gives id 7 and "no such file", and "started 7 4321" gives id 7 and value 4321.
    const std::size_t second = line.find(' ', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string word = line.substr(0, first);
    Reply reply;
    try {
      reply.id = std::stoull(line.substr(first + 1, second - first - 1));
      if (word == "started" || word == "exited") reply.value = std::stoll(line.substr(second + 1));
    } catch (const std::exception&) {
      continue;
    }
    if (word == "started") {
      reply.kind = Reply::Kind::started;
    } else if (word == "exited") {
      reply.kind = Reply::Kind::exited;
    } else if (word == "failed") {
      reply.kind = Reply::Kind::failed;
      reply.message = line.substr(second + 1);
    } else if (word == "error") {
      // The server's own failure, just before it ends.
      input_.clear();
      alive_ = false;
      const std::string status = reap(pid_, std::chrono::seconds(2));
      pid_ = 0;
      throw ScriptServerError("The script server failed: " + line.substr(6) +
                              (status.empty() ? "" : " (" + status + ")"));
    } else {
      continue;
    }
    replies_.push_back(std::move(reply));
  }
  if (ended) lost();
  return replies_;
}

ScriptServer::Reply ScriptServer::wait_for(std::uint64_t id, Reply::Kind kind) {
  for (;;) {
    auto& queued = replies();
    for (auto it = queued.begin(); it != queued.end(); ++it) {
      // A failure for the same id also ends the wait, as the reply asked for may then never come;
      // callers must check `kind`.
      if (it->id == id && (it->kind == kind || it->kind == Reply::Kind::failed)) {
        Reply reply = std::move(*it);
        queued.erase(it);
        return reply;
      }
    }
    // Reached only after replies() has emptied the socket and the queue held no match, so sleeping
    // here misses nothing. When the server is gone replies() throws, which ends the loop.
    pollfd watched{socket_, POLLIN, 0};
    if (::poll(&watched, 1, -1) < 0 && errno != EINTR) lost();
  }
}

void ScriptServer::lost() {
  alive_ = false;
  std::string status;
  if (pid_ > 0) {
    status = reap(pid_, std::chrono::seconds(2));
    // If the child has not been reaped, pid_ is kept so that the destructor can still kill it.
    if (!status.empty()) pid_ = 0;
  }
  throw ScriptServerError("The script server stopped unexpectedly" + (status.empty() ? "" : " (" + status + ")") + ".");
}

#endif

}  // namespace dorv::runners
