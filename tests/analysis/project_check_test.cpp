// The project check walks the folders the loader walks: on a sound project
// it counts what loading finds, and it reports every problem, not the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "../store/project_fixture.hpp"
#include "analysis/project_check.hpp"
#include "store/local.hpp"

namespace dorv::analysis {
namespace {

namespace fs = std::filesystem;
using core::Json;
using store::testing::ProjectFolder;

// The loader itself is the yardstick: each layout is checked and loaded, and the counts must
// agree, so no case states its expected numbers.
TEST(ProjectCheck, CountsWhatLoadingFinds) {
  const struct {
    const char* what;
    std::function<void(const ProjectFolder&)> lays_out;
  } cases[] = {
      {"nested Containers and Assets",
       [](const ProjectFolder& p) {
         p.container("a");
         p.container("a/b");
         p.asset("a/b/x", {{"file", "x.csv"}});
         p.write("a/b/x/x.csv", "1");
       }},
      {"folders the loader never enters",
       [](const ProjectFolder& p) {
         p.container(".hidden");
         // "plain" gets no object file of its own, so the Container below it is out of the walk's
         // reach.
         p.container("plain/below_a_plain_folder");
         p.container("_notes");
       }},
      {"a linked folder, and the same folder twice",
       [](const ProjectFolder& p) {
         p.container("elsewhere/shared");
         p.asset("elsewhere/shared/y", {{"file", "y.csv"}});
         p.write("elsewhere/shared/y/y.csv", "1");
         fs::create_directory_symlink(p.path() / "elsewhere/shared", p.path() / "first");
         fs::create_directory_symlink(p.path() / "elsewhere/shared", p.path() / "second");
       }},
      {"deeper than the folders held open at once",
       [](const ProjectFolder& p) {
         std::string folder;
         // The += extends the same string on each turn, giving "d", then "d/d", and so on, so 130
         // Containers end up nested in one another and the Asset sits below the last.
         for (int level = 0; level < 130; ++level) p.container(folder += (level ? "/d" : "d"));
         p.asset(folder + "/x", {{"file", "x.csv"}});
         p.write(folder + "/x/x.csv", "1");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectFolder project;
    // The root needs its object file before LocalDB can open the folder; the layouts only add to
    // it.
    project.container("", {{"name", "root"}});
    c.lays_out(project);
    const CheckReport report = check_project(project.str());
    const store::LocalDB db(project.str());
    EXPECT_EQ(report.containers, db.containers().objects().size());
    EXPECT_EQ(report.assets, db.assets().objects().size());
    // The second way into a linked folder is the one problem: it is read once.
    for (const auto& problem : report.problems) {
      // A problem of another kind fails the case, even when both counts agree.
      EXPECT_NE(problem.message.find("already in the project"), std::string::npos) << problem.message;
    }
  }
}

// Lays out four separate faults: tags given as a text, a script that does not exist, a note with
// bad bytes and an Asset with an empty file.
TEST(ProjectCheck, ReportsEveryProblemInWalkOrder) {
  ProjectFolder project;
  project.container("", {{"tags", "t"}});
  project.scripts("", Json::array({{{"script", "gone.py"}}}));
  // The byte E9 opens a three-byte sequence in UTF-8, and nothing follows it here, so the note
  // cannot be decoded.
  project.write("_notes/n.md", "caf\xe9");
  project.asset("a", {{"file", ""}});
  const CheckReport report = check_project(project.str());
  // An assertion that stops the test, because the lines below index into the list.
  ASSERT_EQ(report.problems.size(), 4u);
  // The root's own files come first, as object file, notes and scripts, and only then the child
  // folder.
  EXPECT_EQ(report.problems[0].path, project.str("_container.json"));
  EXPECT_EQ(report.problems[1].path, project.str("_notes/n.md"));
  EXPECT_EQ(report.problems[2].path, project.str("_scripts.json"));
  EXPECT_EQ(report.problems[3].path, project.str("a/_asset.json"));
  // Things with a problem are still counted: the root, the Asset and the script entry each have
  // one.
  EXPECT_EQ(report.containers, 1u);
  EXPECT_EQ(report.assets, 1u);
  EXPECT_EQ(report.scripts, 1u);
}

}  // namespace
}  // namespace dorv::analysis
