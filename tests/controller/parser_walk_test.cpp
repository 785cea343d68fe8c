// The parser's objects against the desktop's reading rules, told here once
// more in the plainest way (std::filesystem, one path at a time): the same
// tree, ids, order, scripts, notes and unreadable resources on the bundled
// examples, a generated project and a table of odd projects.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "parser_rules.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
using testing::dump;
using testing::expected_project;
namespace fs = std::filesystem;

// ---- Tests ----------------------------------------------------------------------

class ParserWalk : public testing::TempProject {
 protected:
  // The target is stored as given and need not exist, which is how the dangling links are made;
  // tests pass it through at() to get a full path. The second argument is relative to the
  // temporary root.
  void link(const std::string& target, const std::string& relative) const {
    fs::create_directory_symlink(target, root_ / relative);
  }
  void file_link(const std::string& target, const std::string& relative) const {
    fs::create_symlink(target, root_ / relative);
  }

  void expect_rules_hold(const std::string& root) const { testing::expect_parser_follows_rules(root); }
};

struct OddProject {
  // Becomes part of the test's name, so it must be unique and use letters, digits or underscores,
  // as GoogleTest requires.
  const char* name;
  // Takes the base class because OddProjects, which needs this type as its parameter, is declared
  // further down.
  std::function<void(const ParserWalk&)> lay_out;
};

// The lambdas of the table are not members and could not call protected helpers such as link();
// the using lines make these public.
class OddProjects : public ParserWalk, public ::testing::WithParamInterface<OddProject> {
 public:
  using ParserWalk::asset;
  using ParserWalk::at;
  using ParserWalk::container;
  using ParserWalk::file_link;
  using ParserWalk::folder;
  using ParserWalk::link;
  using ParserWalk::write;
};

TEST_P(OddProjects, TreeAsTheRulesSay) {
  // A readable root is written first, so a layout adds to p or overwrites its _container.json with
  // something broken.
  container("p", {{"name", "Root"}, {"metadata", {{"k", 1}}}});
  GetParam().lay_out(*this);
  expect_rules_hold(at("p"));
}

// The cast holds because TEST_P passes its own object, which is an OddProjects. Calling a layout
// with a plain ParserWalk would be undefined behaviour.
const auto& O(const ParserWalk& p) { return static_cast<const OddProjects&>(p); }

INSTANTIATE_TEST_SUITE_P(
    Table, OddProjects,
    ::testing::Values(OddProject{"Plain",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   o.container("p/site", {{"name", "Site"}, {"tags", {"a"}}});
                                   o.asset("p/site/b", {{"name", "b"}, {"file", "b.csv"}, {"creator_type", "script"}});
                                   o.asset("p/site/a", {{"name", "A"}, {"creator", "me"}});
                                   // The number sorts as the text "3", before "a" and "b", so
                                   // folder c comes first, then the Asset named "A", then "b".
                                   o.asset("p/site/c", {{"name", 3}});
                                   o.write("p/_scripts.json", R"([{"script": "s.py", "priority": 1}])");
                                   o.write("p/_notes/todo.md", "buy milk");
                                   o.write("p/site/_notes/x.txt", "x");
                                   o.folder("p/site/_notes/folder");
                                   // Neither folder holds a resource file, so they give no line in
                                   // the tree.
                                   o.folder("p/plain/deeper");
                                   o.write("p/data.csv", "1,2");
                                 }},
                      OddProject{"LinkToFolderOutside",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   o.container("outside", {{"name", "Outside"}});
                                   o.asset("outside/a", {{"name", "a"}});
                                   // The child keeps the id p/linked and does not take the path of
                                   // the link's target.
                                   o.link(o.at("outside"), "p/linked");
                                   // The target is not created in this layout, so the link leads
                                   // nowhere.
                                   o.link(o.at("p/gone"), "p/dangling");
                                 }},
                      OddProject{"LinkToFolderInside",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   o.container("p/real", {{"name", "Real"}});
                                   o.asset("p/real/a", {{"name", "a"}});
                                   o.folder("p/other");
                                   // p/other holds no resource file and is not descended into, so
                                   // the link inside it adds nothing and p/real stands once.
                                   o.link(o.at("p/real"), "p/other/again");
                                 }},
                      OddProject{"LinkedObjectFilesAndNotes",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   o.write("elsewhere/_container.json", R"({"name": "By link"})");
                                   o.folder("p/linked-file");
                                   // The folder is real and its resource file is a link; the
                                   // content is read through it.
                                   o.file_link(o.at("elsewhere/_container.json"), "p/linked-file/_container.json");
                                   o.folder("p/dangling-file");
                                   o.file_link(o.at("nowhere.json"), "p/dangling-file/_asset.json");
                                   o.write("elsewhere/note.md", "linked note");
                                   o.write("p/_notes/real.md", "real");
                                   // Counts as a note, since the check for a regular file follows
                                   // the link. The dangling one after it does not count.
                                   o.file_link(o.at("elsewhere/note.md"), "p/_notes/linked.md");
                                   o.file_link(o.at("nowhere.md"), "p/_notes/dangling.md");
                                   // A link to nothing reads as no scripts file: the list is empty
                                   // and the root stays readable.
                                   o.file_link(o.at("nowhere.json"), "p/_scripts.json");
                                 }},
                      OddProject{"UnreadableFiles",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   o.container("p/cut");
                                   o.write("p/cut/_container.json", R"({"name": "cut)");
                                   o.container("p/bad-scripts", {{"name", "Bad scripts"}});
                                   // The folder's own _container.json is fine; the broken scripts
                                   // alone make the Container unreadable.
                                   o.write("p/bad-scripts/_scripts.json", "[1,");
                                   // Must still be listed beside its broken neighbours.
                                   o.asset("p/good", {{"name", "good"}});
                                   o.asset("p/bad");
                                   // The comma before the closing brace is not allowed in JSON.
                                   o.write("p/bad/_asset.json", "{\"name\": 1,}");
                                   o.asset("p/bad-type", {{"name", "t"}, {"creator_type", "robot"}});
                                   o.asset("p/not-utf8");
                                   // The byte e9 before a quote is not valid UTF-8, so the content
                                   // is malformed although the braces and quotes are in order.
                                   o.write("p/not-utf8/_asset.json", "{\"name\": \"caf\xe9\"}");
                                   // Here the name of a resource file belongs to a folder, which
                                   // cannot be read as text.
                                   o.folder("p/object-file-folder/_container.json");
                                   o.folder("p/asset-in-container-below");
                                   o.asset("p/asset-in-container-below/a", {{"name", "below"}});
                                   // Reached by neither side: the walk looks at direct entries,
                                   // and the folder under p holds no resource file, so the Asset
                                   // and the Container below it stay out of the tree.
                                   o.container("p/asset-in-container-below/a/c", {{"name", "hidden below an Asset"}});
                                 }},
                      OddProject{"NonUtf8FolderName",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   // The walk turns paths into UTF-8 ids and back again. A byte
                                   // that is no UTF-8 has to survive that round trip, or the
                                   // folder, the Asset in it and its note could not be opened by
                                   // id.
                                   o.container("p/caf\xe9", {{"name", "Cafe"}});
                                   o.asset("p/caf\xe9/d\xfc", {{"name", "Du"}});
                                   // The escape ends at the t, which is no hex digit. A letter
                                   // from a to f there would be read as part of the byte's number.
                                   o.write("p/caf\xe9/_notes/n\xf6te.md", "n");
                                 }},
                      OddProject{"NotesFolderHoldingAnObjectFile",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   // Gives _notes two roles: it supplies the root's notes, this
                                   // file among them, and it is also a child Container because it
                                   // holds a resource file.
                                   o.write("p/_notes/_container.json", R"({"name": "Notes as a Container"})");
                                   o.write("p/_notes/n.md", "n");
                                   o.asset("p/a", {{"name", "a"}});
                                   // Just a note here: Assets are not searched for resources below
                                   // them.
                                   o.write("p/a/_notes/_asset.json", "{}");
                                 }},
                      OddProject{"BothObjectFiles",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   o.container("p/both", {{"name", "Both"}});
                                   // The kind cannot be told, so the folder stands as one
                                   // unreadable child and the Container below it is not visited.
                                   o.write("p/both/_asset.json", "{}");
                                   o.container("p/both/below", {{"name", "never read"}});
                                 }},
                      OddProject{"HiddenAndReservedNames",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   // The walk goes by the resource file and not by the folder's
                                   // name, so a leading dot or a name close to _scripts.json makes
                                   // no difference.
                                   o.container("p/.hidden", {{"name", "Hidden"}});
                                   o.container("p/.dorv", {{"name", "State"}});
                                   o.asset("p/_scripts", {{"name", "odd"}});
                                 }},
                      OddProject{"UnreadableRoot",
                                 [](const ParserWalk& p) {
                                   const auto& o = O(p);
                                   // Replaces the root's file with an unfinished list. The whole
                                   // tree is then one unreadable Container without p/child.
                                   o.write("p/_container.json", "[");
                                   o.container("p/child");
                                 }},
                      OddProject{"RootWithBothObjectFiles",
                                 [](const ParserWalk& p) { O(p).write("p/_asset.json", "{}"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The field study is checked where its set-up script can run (settled_state_test).
TEST_F(ParserWalk, TheDemoAndAGeneratedProject) {
  // Without the recursive option fs::copy would leave out the subfolders, and the demo would
  // shrink to its top level.
  fs::copy(fs::path(DORV_SOURCE_DIR) / "examples" / "demo", root_ / "demo", fs::copy_options::recursive);
  expect_rules_hold(at("demo"));
  const std::string generated = at("generated");
  // The quotes keep paths with spaces in one piece. Standard output is dropped, while error output
  // still shows when the script fails.
  const std::string command = "python3 '" + std::string(DORV_SOURCE_DIR) + "/bench/generate_project.py' '" + generated +
                              "' --containers 40 --fanout 3 --assets 3 --notes 2 >/dev/null";
  // A machine without python3 fails here and does not skip. ASSERT stops before the rules are
  // checked on a folder that was not generated.
  ASSERT_EQ(std::system(command.c_str()), 0);
  expect_rules_hold(generated);
}

// Links that lead back up the tree: the tree stops where a folder repeats
// one above it, instead of going round until the path is too long.
TEST_F(ParserWalk, ALinkCycleEndsWhereAFolderRepeats) {
  container("p", {{"name", "Root"}});
  container("p/c", {{"name", "C"}});
  asset("p/c/a", {{"name", "a"}});
  link(at("p"), "p/c/up");
  link(at("p/c"), "p/c/self");
  // Checked by hand and not through expect_rules_hold(): expected_container() follows links
  // without looking for repeats, so it would go round on this layout.
  auto root = DorvParser::parse_as_project(at("p"));
  ASSERT_TRUE(root);
  ASSERT_EQ(root->children.size(), 1u);
  const Container& c = *root->children[0];
  // The links up and self are left out quietly, with no child and no failure, and the Asset beside
  // them is still read.
  EXPECT_FALSE(c.read_failure());
  EXPECT_TRUE(c.children.empty());
  ASSERT_EQ(c.assets.size(), 1u);
  EXPECT_EQ(c.assets[0]->id(), at("p/c/a"));

  // The same folder reached twice side by side is no cycle: both stand.
  container("p/d", {{"name", "D"}});
  // The link's target is a sibling and not a folder above it, and repeats count only upward.
  link(at("p/d"), "p/d-again");
  // Builds the children anew, so the reference c must not be used after this line.
  root->reload(true);
  std::vector<std::string> ids;
  for (const auto& child : root->children) ids.push_back(child->id());
  // Listing order is not fixed, so the ids are sorted before they are compared.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{at("p/c"), at("p/d"), at("p/d-again")}));
}

TEST_F(ParserWalk, AFolderThatCannotBeEnteredStandsAsUnreadable) {
  // Root may enter a folder whatever its mode, so the failure this test needs would not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  container("p", {{"name", "Root"}});
  container("p/closed", {{"name", "Closed"}});
  ::chmod(at("p/closed").c_str(), 0);
  // Both texts are taken while the folder is closed. The mode is restored before the comparison,
  // so a mismatch does not leave it closed.
  const std::string text = dump(DorvParser::parse_as_project(at("p")));
  const std::string expected = expected_project(at("p"));
  ::chmod(at("p/closed").c_str(), 0755);
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace dorv::controller
