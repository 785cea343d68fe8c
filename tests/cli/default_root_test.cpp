// Without -r a command works on the Container the current folder lies in,
// and on DORV_ROOT only where there is none.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../store/project_fixture.hpp"
#include "cli/default_root.hpp"
#include "dorv_in_process.hpp"

namespace dorv::cli {
namespace {

using store::testing::ProjectFolder;
using testing::dorv;
using testing::WorkingDirectory;

// Sets (or unsets) DORV_ROOT for one scope.
class DorvRootVariable {
 public:
  // A null value unsets the variable. The 1 passed to setenv makes it replace a value that is
  // already there.
  explicit DorvRootVariable(const char* value) {
    // Copies the text, since the pointer from getenv may no longer be valid after setenv or
    // unsetenv. old_ stays without a value if the variable was unset, which the destructor tells
    // apart from an empty text.
    if (const char* old = std::getenv("DORV_ROOT")) old_ = old;
    if (value) {
      setenv("DORV_ROOT", value, 1);
    } else {
      unsetenv("DORV_ROOT");
    }
  }
  ~DorvRootVariable() {
    if (old_) {
      setenv("DORV_ROOT", old_->c_str(), 1);
    } else {
      unsetenv("DORV_ROOT");
    }
  }

 private:
  std::optional<std::string> old_;
};

// Passes the folder and the variable's value as arguments, so neither the process's environment
// nor its working directory is changed.
TEST(DefaultRoot, CurrentFolderBeforeDorvRoot) {
  ProjectFolder folder;
  folder.container("study");
  folder.container("study/site");
  folder.write("study/site/scripts/a.py", "");
  folder.asset("study/site/readings", {{"file", "r.csv"}});
  folder.write("elsewhere/x.txt", "");
  // This folder is never created, so the case that expects it shows that the variable's value is
  // returned without a look at what it names.
  const std::string other = folder.str("other");
  const struct {
    std::string current;
    const char* dorv_root;
    std::string root;
  } cases[] = {
      {"study/site", other.c_str(), "."},                               // a Container itself
      {"study/site/scripts", other.c_str(), folder.str("study/site")},  // a plain folder in one
      {"study/site/readings", nullptr, folder.str("study/site")},       // an Asset's folder
      {"elsewhere", other.c_str(), other},                              // in no project
      {"elsewhere", "", "."},                                           // set but empty
      {"elsewhere", nullptr, "."},                                      // the command then refuses "."
  };
  for (const auto& c : cases) {
    // For study/site/scripts the nearest Container above is study/site, so that is the answer and
    // not the outer study. A folder that is itself a Container gives "." instead of its path.
    EXPECT_EQ(default_root(folder.path() / c.current, c.dorv_root), c.root) << c.current;
  }
}

TEST(DefaultRoot, CommandsTakeItAndAnExplicitRootWins) {
  ProjectFolder folder;
  folder.container("study", {{"name", "Study"}});
  folder.container("study/site", {{"name", "North"}});
  folder.container("pilot", {{"name", "Pilot"}});
  folder.write("elsewhere/x.txt", "");
  // Stays set for both blocks below. Only the study tree contains "North", so that name in the
  // output tells which root was used.
  const DorvRootVariable variable(folder.str("study").c_str());
  {
    // Restored at the end of the block, so the process has left the folder before `folder` is
    // destroyed.
    const WorkingDirectory in(folder.path() / "elsewhere");
    const auto from_variable = dorv({"tree"});
    ASSERT_EQ(from_variable.status, 0) << from_variable.err;
    EXPECT_NE(from_variable.out.find("North"), std::string::npos) << from_variable.out;
    const auto given = dorv({"tree", "-r", folder.str("pilot")});
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(given.out.find("North"), std::string::npos) << given.out;
  }
  {
    // The variable still names study here, so the missing "North" shows that the current Container
    // comes first.
    const WorkingDirectory in(folder.path() / "pilot");
    const auto here = dorv({"tree"});
    ASSERT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(here.out.find("North"), std::string::npos) << here.out;
  }
}

}  // namespace
}  // namespace dorv::cli
