// Usage errors end with status 2 and the usage line; `--scripts` takes a
// plain path or a JSON list; priorities that cannot be ordered name their file
// before any script runs.
#include <gtest/gtest.h>

#include "../store/project_fixture.hpp"
#include "core/json.hpp"
#include "dorv_in_process.hpp"

namespace dorv::cli {
namespace {

using core::Json;
using store::testing::ProjectFolder;
using testing::dorv;
using testing::Outcome;

// Runs dorv in-process with lists of arguments and checks the exit status, standard output and
// standard error it gives back. A table of malformed command lines must each end with status 2,
// print nothing on standard output and show certain fragments in the error text. The ScriptsOption
// tests then build a project with two scripts to see how --scripts selects among them and how an
// unusable priority is reported, which is status 1 because the command line itself is well formed.
TEST(UsageErrors, EndWithStatusTwoAndTheUsageLine) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // each must appear in standard error
  } cases[] = {
      {{"init"}, {"dorv: unknown command 'init'\n", "Usage: dorv", "Commands: run, status, log, tree, check, new, container"}},
      {{}, {"dorv: A subcommand is required\n", "Usage: dorv"}},
      {{"run", "--bogus"}, {"dorv run: ", "--bogus", "Usage: dorv run [OPTIONS]\n", "Run 'dorv run --help'"}},
      {{"run", "-r"}, {"dorv run: ", "Usage: dorv run [OPTIONS]\n"}},
      {{"tree", "--bogus"}, {"dorv tree: ", "Usage: dorv tree [OPTIONS]\n"}},
      {{"container", "remove", "x"}, {"dorv container: ", "Commands: make, add\n"}},
      {{"help", "nosuch"}, {"dorv help: no command is named 'nosuch'\n", "Usage: dorv help"}},
      {{"completion"}, {"dorv completion: ", "SHELL", "Usage: dorv completion"}},
      {{"run", "--scripts", "[\"a.py\",", "-r", "."},
       {"dorv run: --scripts takes a JSON list of script paths, for example '[\"root:/scripts/a.py\"]'\n",
        "Usage: dorv run [OPTIONS]\n"}},
  };
  for (const auto& c : cases) {
    const Outcome outcome = dorv(c.args);
    // One case passes no arguments at all, so args[0] may be read only after the empty check.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    for (const auto& line : c.lines) EXPECT_NE(outcome.err.find(line), std::string::npos) << outcome.err;
  }
}

TEST(UsageErrors, HelpAndVersionStillSucceed) {
  EXPECT_EQ(dorv({"--help"}).status, 0);
  EXPECT_EQ(dorv({"run", "--help"}).status, 0);
  EXPECT_EQ(dorv({"--version"}).status, 0);
}

class ScriptsOption : public ::testing::Test {
 protected:
  // Both scripts belong to the root Container, so a selection of a.py has something to leave out;
  // with a single script the filter could do nothing and go unnoticed.
  void SetUp() override {
    project.container("");
    project.write("scripts/a.py", "");
    project.write("scripts/b.py", "");
    project.scripts("", Json::array({{{"script", "scripts/a.py"}}, {{"script", "scripts/b.py"}}}));
  }
  ProjectFolder project;
};

TEST_F(ScriptsOption, PlainPathIsAOneElementList) {
  const std::string a = project.str("scripts/a.py"), b = project.str("scripts/b.py");
  // A bare path, a JSON list of one and a "root:/" path must all select the same file, which the
  // dry run prints by its full path.
  for (const std::string& given :
       {std::string("scripts/a.py"), std::string(R"(["scripts/a.py"])"), std::string("root:/scripts/a.py")}) {
    const Outcome outcome = dorv({"run", "--dry-run", "-r", project.str(), "--scripts", given});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("    " + a + "\n"), std::string::npos) << given << "\n" << outcome.out;
    EXPECT_EQ(outcome.out.find(b), std::string::npos) << given;
  }
}

TEST_F(ScriptsOption, PrioritiesThatCannotBeComparedNameTheirFile) {
  project.container("site");
  // The paths are relative to site, so "../" leads back to the scripts SetUp wrote. A number
  // beside a string gives the priorities no common order.
  project.scripts("site", Json::array({{{"script", "../scripts/a.py"}, {"priority", 1}},
                                       {{"script", "../scripts/b.py"}, {"priority", "high"}}}));
  // Runs once for real and once dry; both must stop with the same message.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--dry-run"}}) {
    std::vector<std::string> args = {"run", "-r", project.str()};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome outcome = dorv(args);
    EXPECT_EQ(outcome.status, 1);
    // Entries are counted from 1, so the second element of the array is "entry 2".
    EXPECT_EQ(outcome.err, "TypeError: The priority of the entry 2 of " + project.str("site/_scripts.json") +
                               " must be a number, not 'high'\n");
  }
}

}  // namespace
}  // namespace dorv::cli
