// Several processes adding the same new Asset at the same moment, as scripts
// run side by side do: no lock is taken, so each write must cope with a
// folder or an object file that another process has just made.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "core/errors.hpp"
#include "project_fixture.hpp"
#include "store/local_project.hpp"

namespace dorv::store {
namespace {

using testing::ProjectFolder;
namespace fs = std::filesystem;

// Starts `writers` processes that each open the project, wait at one gate
// and then run `write` with their number; returns each one's error message
// ("" when it succeeded).
std::vector<std::string> race(const ProjectFolder& project, int writers,
                              const std::function<void(DorvProject&, int)>& write) {
  int gate[2];
  if (::pipe(gate) != 0) throw std::runtime_error("pipe");
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < writers; ++i) {
    int result[2];
    if (::pipe(result) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      ::close(result[0]);
      std::string message;
      try {
        DorvProject p(project.str());
        char byte;
        (void)!::read(gate[0], &byte, 1);  // ends when every end of the gate is closed
        write(p, i);
      } catch (const std::exception& e) {
        message = std::string("[") + core::error_name(e) + "] " + e.what();
      }
      (void)!::write(result[1], message.data(), message.size());
      ::_exit(0);
    }
    ::close(result[1]);
    children.emplace_back(pid, result[0]);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // opens the gate
  std::vector<std::string> messages;
  for (auto [pid, fd] : children) {
    std::string message;
    char buffer[512];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) message.append(buffer, std::size_t(count));
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) message = "writer " + std::to_string(pid) + " died";
    messages.push_back(message);
  }
  return messages;
}

TEST(ConcurrentWriteTest, WritersOfTheSameNewAssetAllSucceedOrAreRefusedAsDuplicates) {
  constexpr int rounds = 20;
  constexpr int writers = 8;
  struct Case {
    bool overwrite;
    bool duplicates_refused;  // without overwrite all but some writers may find the Asset there
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    ProjectFolder project;
    project.container("");
    for (int round = 0; round < rounds; ++round) {
      const std::string name = (c.overwrite ? "upsert" : "insert") + std::to_string(round);
      SCOPED_TRACE(name);
      const auto messages = race(project, writers, [&](DorvProject& p, int writer) {
        Json asset = {{"name", name}, {"writer", writer}};
        p.add_asset(asset, std::nullopt, c.overwrite);
      });
      int succeeded = 0;
      for (const std::string& message : messages) {
        if (message.empty()) ++succeeded;
        else if (!c.duplicates_refused || message != "[DorvError] Object " + name + " already exists.")
          ADD_FAILURE() << message;
      }
      EXPECT_GE(succeeded, 1);
      // One writer's whole record is there, and nothing else.
      const Json written = core::read_json_file(project.path() / name / "_asset.json");
      EXPECT_EQ(written["name"], name);
      EXPECT_TRUE(written["writer"].is_number_integer());
      EXPECT_EQ(written.size(), 5u);
    }
    EXPECT_EQ(project.dot_files(), std::vector<std::string>{});
    EXPECT_EQ(LocalDB(project.str()).assets().objects().size(), std::size_t(rounds));
  }
}

}  // namespace
}  // namespace dorv::store
