// What the commands do with the project's own folder (.dorv): an edit lock
// that cannot be taken fails the edit, links planted there are never written
// through, and an edit that waits for another says so or gives up at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "../store/project_fixture.hpp"
#include "core/json.hpp"
#include "dorv_in_process.hpp"

namespace dorv::cli {
namespace {

namespace fs = std::filesystem;
using store::testing::ProjectFolder;
using testing::dorv;
using testing::Outcome;

// Puts a small project into a state where its lock, logs or folder cannot be used normally, runs
// one command and compares files before and after. The fixture makes the project with in-process
// calls; tests that need another user, or a terminal as standard error, fork and start the built
// program instead. Much of the checking rests on one pending edit, a script that exists but is not
// yet added, so a refused edit shows as an unchanged scripts list and a completed one as a second
// entry.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).string();
    // Links are tested first because is_directory follows them: a link to a folder would otherwise
    // be recorded as a plain folder, and a changed target would go unnoticed.
    if (entry.is_symlink()) entries[relative] = "-> " + fs::read_symlink(entry.path()).string();
    else entries[relative] = entry.is_directory() ? "/" : core::read_file(entry.path());
  }
  return entries;
}

// The build's `dorv` with `args`, its standard error read back; as the user
// nobody when `as_nobody` (root writes through any mode). Status -1 when no
// such user can be taken on.
Outcome run_dorv(const std::vector<std::string>& args, bool as_nobody) {
  int channel[2];
  if (::pipe(channel) != 0) return {-1, "", ""};
  // Looked up before the fork, so the child has only to change its ids and start the program.
  const passwd* nobody = ::getpwnam("nobody");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(channel[1], 2);
    ::close(channel[0]);
    // The group changes first, since after setuid the process no longer has the right to change
    // it. Exit status 125 is this helper's own mark for a failed change of user and becomes -1
    // below.
    if (as_nobody && (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) ::_exit(125);
    std::vector<char*> argv{const_cast<char*>("dorv")};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(DORV_EXE, argv.data());
    ::_exit(127);
  }
  ::close(channel[1]);
  std::string err;
  char buffer[4096];
  // Reads until the end of the pipe, which comes only because the parent has closed its own write
  // end. Waiting for the child first could hang if it filled the pipe.
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) err.append(buffer, count);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal counts as 128, so it matches none of the statuses the tests expect.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return {code == 125 ? -1 : code, "", err};
}

class StateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT, because each step builds on the one before and a test on a half-made project would
    // mislead.
    ASSERT_EQ(dorv({"new", root(), "--name", "Study"}).status, 0);
    ASSERT_EQ(dorv({"container", "add", root(), "site"}).status, 0);
    project.write("study/scripts/qc.py", "print('qc')\n");
    ASSERT_EQ(dorv({"scripts", "add", root("site"), root("scripts/qc.py")}).status, 0);
    // Written but not added to the site: it is the script that add_more() asks for.
    project.write("study/scripts/more.py", "");
  }
  std::string root(const std::string& relative = "") const {
    return relative.empty() ? project.str("study") : project.str("study/" + relative);
  }
  std::vector<std::string> add_more() const { return {"scripts", "add", root("site"), root("scripts/more.py")}; }
  ProjectFolder project;
};

// The project's files belong to nobody; what `dorv_owned` names belongs to
// root, so nobody cannot write it.
void hand_over(const fs::path& project, const std::vector<fs::path>& root_owned, const passwd& nobody) {
  ::chmod(project.parent_path().c_str(), 0755);
  ::lchown(project.c_str(), nobody.pw_uid, nobody.pw_gid);
  // All entries go to nobody first and the exceptions go back to root afterwards; the other way
  // round the loop would undo them. lchown changes a link itself, not what it points to.
  for (const auto& entry : fs::recursive_directory_iterator(project)) {
    ::lchown(entry.path().c_str(), nobody.pw_uid, nobody.pw_gid);
  }
  for (const auto& path : root_owned) ::lchown(path.c_str(), 0, 0);
}

TEST_F(StateFiles, AnEditLockThatCannotBeTakenFailsTheEditAndChangesNothing) {
  const passwd* nobody = ::getpwnam("nobody");
  // Only root can give files away and then become another user.
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and a user 'nobody' to become";
  const fs::path dorv_folder = root(".dorv");
  const std::string lock_line =
      "OSError: Could not take the edit lock " + root(".dorv/edit.lock") + ": Permission denied\n";
  // `prepare` sets up the folder and its modes, then returns the paths that root is to keep.
  struct Case {
    const char* what;
    std::function<std::vector<fs::path>()> prepare;  // what stays root's
    std::string line;                                // empty: the write's own error
  };
  const std::vector<Case> cases = {
      {"a .dorv of another user, read-only",
       [&] {
         fs::remove_all(dorv_folder);
         fs::create_directory(dorv_folder);
         ::chmod(dorv_folder.c_str(), 0555);
         return std::vector<fs::path>{dorv_folder};
       },
       lock_line},
      {"an edit.lock of another user",
       [&] {
         fs::remove_all(dorv_folder);
         fs::create_directory(dorv_folder);
         project.write("study/.dorv/edit.lock", "");
         ::chmod(dorv_folder.c_str(), 0755);
         ::chmod((dorv_folder / "edit.lock").c_str(), 0644);
         // Nobody can enter the folder and read the lock file, but has no write permission on
         // either.
         return std::vector<fs::path>{dorv_folder, dorv_folder / "edit.lock"};
       },
       lock_line},
      {"a project that cannot be written at all",
       [&] {
         fs::remove_all(dorv_folder);
         // With no .dorv and a project folder that root owns, the folder for the lock cannot be
         // created either. Here the message must be about the write and not mention the edit lock.
         return std::vector<fs::path>{root(), root("site"), root("site/_scripts.json")};
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The arguments are evaluated before the call, so prepare() has made its files by the time
    // ownership is handed out.
    hand_over(root(), c.prepare(), *nobody);
    // Taken after the preparation, so the comparison below shows just what the command did.
    const auto before = snapshot(root());
    const Outcome outcome = run_dorv(add_more(), true);
    if (outcome.status == -1) GTEST_SKIP() << "could not become nobody";
    EXPECT_EQ(outcome.status, 1);
    if (!c.line.empty()) EXPECT_EQ(outcome.err, c.line);
    else EXPECT_EQ(outcome.err.find("edit lock"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Permission denied"), std::string::npos) << outcome.err;
    EXPECT_EQ(snapshot(root()), before);
  }
}

TEST_F(StateFiles, NothingIsWrittenThroughALinkPlantedInDotDorv) {
  const fs::path notes = project.write("notes.txt", "keep");
  // Both targets lie beside the project, so a write that followed a link would show up outside it.
  const fs::path outside = project.path() / "outside";
  fs::create_directories(outside);
  const std::string container = core::read_file(root("site/_container.json"));
  struct Case {
    const char* what;
    // The name inside .dorv to plant; an empty one makes .dorv itself the link.
    const char* link;
    fs::path target;
    std::vector<std::string> args;
    int status;  // a run that records at its end only says it recorded nothing
  };
  const std::vector<Case> cases = {
      {"run.lock to a file, --changed", "run.lock", notes, {"run", "-r", root(), "--changed"}, 1},
      {"run.lock to an object file", "run.lock", root("site/_container.json"), {"run", "-r", root()}, 0},
      {"edit.lock to a file", "edit.lock", notes, add_more(), 1},
      {"logs to a folder", "logs", outside, {"run", "-r", root(), "--no-record", "--log-dir"}, 1},
      {".dorv itself, a run", "", outside, {"run", "-r", root(), "--changed"}, 1},
      {".dorv itself, an edit", "", outside, add_more(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case. remove_all deletes a link without following it, so the targets
    // stay as they were.
    fs::remove_all(root(".dorv"));
    const fs::path link = *c.link ? fs::path(root(".dorv/" + std::string(c.link))) : fs::path(root(".dorv"));
    fs::create_directories(link.parent_path());
    if (fs::is_directory(c.target)) fs::create_directory_symlink(c.target, link);
    else fs::create_symlink(c.target, link);
    const std::string scripts = core::read_file(root("site/_scripts.json"));
    const Outcome outcome = run_dorv(c.args, false);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    // The message is required even where the expected status is 0: that run succeeds, but still
    // has to say that it met a link.
    EXPECT_NE(outcome.err.find(link.string() + " is a link: Dorv writes its own files there only in place"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(core::read_file(root("site/_scripts.json")), scripts);
    // The link must still be a link, as replacing it with a real file would also leave the target
    // untouched.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(core::read_file(notes), "keep");
    EXPECT_EQ(core::read_file(root("site/_container.json")), container);
    EXPECT_TRUE(fs::is_empty(outside));
  }
}

// Holds the project's edit lock as another editor would, its pid written in.
class HeldEditLock {
 public:
  // flock belongs to the open file, not the process, so this lock also holds off an in-process
  // `dorv` that opens the file itself. O_CLOEXEC matters to the test that forks: the child
  // inherits this descriptor, and if it survived exec, the child would keep alive the very lock it
  // waits for.
  explicit HeldEditLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    // Emptied before writing, so a longer pid from an earlier holder leaves no digits behind.
    EXPECT_EQ(::ftruncate(fd_, 0), 0);
    EXPECT_EQ(::pwrite(fd_, "31337\n", 6, 0), 6);
  }
  ~HeldEditLock() { release(); }
  void release() {
    // Closing the last descriptor drops the lock. Setting it to -1 afterwards lets the destructor
    // call this again without closing a number that may have been reused.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST_F(StateFiles, AnEditThatWaitsSaysSoOnATerminalOrGivesUpAtOnceWithNoWait) {
  HeldEditLock held(root(".dorv/edit.lock"));
  const std::string scripts = core::read_file(root("site/_scripts.json"));
  std::vector<std::string> no_wait = add_more();
  no_wait.push_back("--no-wait");
  // The refusal can be tested in this process because it returns at once; the waiting edit below
  // needs a child.
  const Outcome refused = dorv(no_wait);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "DorvError: Another edit of " + root() + " is in progress (pid 31337); not waiting for it.\n");
  EXPECT_EQ(core::read_file(root("site/_scripts.json")), scripts);

  // Standard error a terminal: one line once the wait goes on.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  // Copied into a string, as ptsname returns a buffer that a later call may overwrite.
  const std::string side = ::ptsname(terminal);
  const std::vector<std::string> args = add_more();
  const pid_t child = ::fork();
  if (child == 0) {
    // The terminal's other side is opened in the child and becomes its standard error, while the
    // test reads from this end. O_NOCTTY keeps it from becoming the controlling terminal.
    const int err = ::open(side.c_str(), O_RDWR | O_NOCTTY);
    ::dup2(err, 2);
    ::execl(DORV_EXE, "dorv", args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string shown;
  // A line may arrive in pieces, so reading goes on until there is a newline. The poll limits each
  // wait to a minute, so a child that says nothing fails the test instead of hanging it.
  while (shown.find('\n') == std::string::npos) {
    pollfd ready{terminal, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 60000), 1) << "no line after a minute: " << shown;
    char buffer[256];
    const ssize_t count = ::read(terminal, buffer, sizeof buffer);
    ASSERT_GT(count, 0);
    shown.append(buffer, std::size_t(count));
  }
  // The program writes a plain newline; the terminal turns it into \r\n.
  EXPECT_EQ(shown, "Waiting for another edit of " + root() + " to finish (pid 31337)...\r\n");
  // Released only once the line has been seen, which proves that the child really met the lock and
  // waited.
  held.release();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(terminal);
  // The two entries are qc.py from the set-up and more.py from the edit that waited; the refused
  // attempt added none.
  EXPECT_EQ(core::read_json_file(root("site/_scripts.json")).size(), 2u);
}

}  // namespace
}  // namespace dorv::cli
