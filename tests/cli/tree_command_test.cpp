// `dorv tree`: the text tree, the JSON document, and the failure report of a
// broken project.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "../store/project_fixture.hpp"
#include "cli/tree_command.hpp"
#include "core/errors.hpp"

namespace dorv::cli {
namespace {

using core::Json;
using store::testing::ProjectFolder;

// Builds a small project on disk in SetUp, runs the tree command on it and compares what it prints
// with exact text. Most fixture tests go through run_tree, which parses arguments in-process and
// returns the captured output, so an exception from the command reaches the test itself. The JSON
// stream test makes its own projects and holds the streaming writer against the document of a
// loaded database. The tests of failure reports mostly launch the real executable through a shell,
// because exit status and standard error exist only there.
class TreeCommandTest : public ::testing::Test {
 protected:
  // Gives three Containers (root, site, site/day) and two Assets, with one script on the root and
  // two on site. The counts in the expected texts come from here, so a change in this method
  // shifts them. Tests add to this project or rewrite single files of it.
  void SetUp() override {
    project.container("", {{"name", "Study"}});
    project.scripts("", Json::array({{{"script", "s.py"}}}));
    project.container("site", {{"name", "Site"}});
    project.scripts("site", Json::array({{{"script", "a.py"}}, {{"script", "b.py"}}}));
    project.asset("site/one", {{"file", "x.csv"}});
    // This Container sets no name, so its line in the text tree shows the folder name, "day".
    project.container("site/day", {{"metadata", {{"d", 1}}}});
    project.asset("site/day/two", {{"file", "root:/y.csv"}});
  }

  // Runs `tree` in-process with the given extra arguments.
  std::string run_tree(std::vector<std::string> extra) {
    CLI::App app;
    std::ostringstream out;
    // The stream is declared before the command that writes to it, so it outlives the command; its
    // text is read only after parsing has run the command.
    TreeCommand command(app.add_subcommand("tree"), out);
    std::vector<std::string> args = {"tree", "-r", project.str()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::reverse(args.begin(), args.end());  // CLI11 takes arguments last first
    app.parse(args);
    return out.str();
  }

  ProjectFolder project;
};

TEST_F(TreeCommandTest, PrintsOneIndentedLinePerContainer) {
  EXPECT_EQ(run_tree({}),
            "Study  (0 assets, 1 script)\n"
            "  Site  (1 asset, 2 scripts)\n"
            "    day  (1 asset, 0 scripts)\n");
}

TEST_F(TreeCommandTest, LinesShowTypeAndTagsAndSortOrdersSiblingsByName) {
  // Rewrites only the object file of site. Its scripts and its Asset stay from SetUp, hence still
  // "(1 asset, 2 scripts)" below.
  project.container("site", {{"name", "Site"}, {"type", "site"}, {"tags", {"north", "coastal"}}});
  project.container("site/b-day", {{"name", "b"}});
  project.container("site/a-day", {{"name", "a"}, {"type", "day"}});
  const std::string sorted = run_tree({"--sort"});
  // Type and tags take up room only where they are set: "a" has a type and no tags, while "b" and
  // "day" go straight from the name to the counts.
  EXPECT_EQ(sorted,
            "Study  (0 assets, 1 script)\n"
            "  Site  site  #north #coastal  (1 asset, 2 scripts)\n"
            "    a  day  (0 assets, 0 scripts)\n"
            "    b  (0 assets, 0 scripts)\n"
            "    day  (1 asset, 0 scripts)\n");
  // Without --sort the same lines in the file system's order.
  std::string unsorted = run_tree({});
  // Both texts are sorted character by character, not line by line, so the comparison holds for
  // whatever order the siblings come in. It checks that each character occurs equally often in
  // both.
  std::string expected = sorted;
  std::sort(unsorted.begin(), unsorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(unsorted, expected);
}

TEST_F(TreeCommandTest, DotGraphHasContainersScriptsAndStatusColours) {
  // One script has a priority and the other has autorun off, so that both label forms occur: the
  // priority follows the name in brackets, as in "a.py (1)", and the script that does not run by
  // itself is dashed.
  project.scripts("site",
                  Json::array({{{"script", "a.py"}, {"priority", 1}}, {{"script", "b.py"}, {"autorun", false}}}));
  const std::string dot = run_tree({"--format", "dot"});
  // rfind with position 0 can match only at the very start, so this is a starts-with test.
  EXPECT_EQ(dot.rfind("digraph dorv {\n", 0), 0u) << dot;
  EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
  // Nodes are identified by their quoted full path, which stays unique when two Containers share a
  // name; the name appears only in the label.
  const std::string study = "\"" + project.str() + "\"", site = "\"" + project.str("site") + "\"";
  EXPECT_NE(dot.find("  " + study + " [shape=box, label=\"Study\"];\n"), std::string::npos) << dot;
  EXPECT_NE(dot.find("  " + study + " -> " + site + ";\n"), std::string::npos) << dot;
  EXPECT_NE(dot.find("label=\"a.py (1)\", tooltip="), std::string::npos) << dot;
  EXPECT_NE(dot.find("label=\"b.py\", style=dashed"), std::string::npos) << dot;

  const store::LocalDB db(project.str());
  // Maps a Container's path to the reason it would run. With a status given, a Container listed in
  // it is filled orange with the reason under its name, and one that is absent, here the root, is
  // filled green.
  const DotStatus status{{project.str("site"), "file changed: site/one/x.csv"}};
  std::ostringstream coloured;
  write_tree_dot(*db.root_container(), coloured, false, &status);
  EXPECT_NE(coloured.str().find(site + " [shape=box, label=\"Site\\nfile changed: site/one/x.csv\", style=filled, "
                                       "fillcolor=\"#ffe0b2\"];"),
            std::string::npos)
      << coloured.str();
  EXPECT_NE(coloured.str().find(study + " [shape=box, label=\"Study\", style=filled, fillcolor=\"#c8e6c9\"];"),
            std::string::npos);
}

TEST_F(TreeCommandTest, ChangedInfoColoursContainersThatNeverRan) {
  // Nothing has run yet: every Container would run under --changed.
  const std::string dot = run_tree({"--format", "dot", "--changed-info"});
  const std::string site = "\"" + project.str("site") + "\"";
  // The reason names one script with its path from the project root, and for site that is a.py,
  // the first of its two. The doubled backslash stands for a backslash and an n in the DOT text,
  // which Graphviz draws as a line break.
  EXPECT_NE(
      dot.find(site + " [shape=box, label=\"Site\\nnever run: site/a.py\", style=filled, fillcolor=\"#ffe0b2\"];"),
      std::string::npos)
      << dot;
  const std::string study = "\"" + project.str() + "\"";
  EXPECT_NE(dot.find(study + " [shape=box, label=\"Study\\nnever run: s.py\", style=filled"), std::string::npos) << dot;
}

TEST_F(TreeCommandTest, JsonHoldsEveryContainerAndAssetInPreOrder) {
  // The note holds a two-byte UTF-8 character, so the byte comparison below also covers text
  // outside ASCII.
  project.write("site/_notes/n.md", "caf\xc3\xa9\n");
  const std::string text = run_tree({"--json"});
  // Streamed output is the document dumped with indent 4.
  EXPECT_EQ(text, tree_json(store::LocalDB(project.str())).dump(4) + "\n");
  const Json document = Json::parse(text);
  ASSERT_EQ(document.size(), 2u);
  const Json& containers = document.at("containers");
  const Json& assets = document.at("assets");
  ASSERT_EQ(containers.size(), 3u);
  ASSERT_EQ(assets.size(), 2u);
  // Pre-order puts a parent before what lies below it: the root is 0, site is 1 and site/day is 2.
  // The Assets follow the same walk, site/one before site/day/two.
  EXPECT_EQ(containers[0]["_id"], project.str());
  EXPECT_EQ(containers[2]["_id"], project.str("site/day"));
  EXPECT_EQ(containers[1]["scripts"][1]["script"], project.str("site/b.py"));
  // Children are listed by path and hold Containers only; the Asset site/one is not among them.
  EXPECT_EQ(containers[1]["children"], Json::array({project.str("site/day")}));
  EXPECT_EQ(assets[0]["_id"], project.str("site/one"));
  // "root:/" resolves against the project root and not the Asset's own folder, so the file is
  // y.csv at the top.
  EXPECT_EQ(assets[1]["file"], project.str("y.csv"));
  // The Asset sets no metadata of its own; this value is inherited from site/day.
  EXPECT_EQ(assets[1]["metadata"], Json({{"d", 1}}));
  EXPECT_EQ(assets[1]["parent"], project.str("site/day"));
}

// The streamed JSON is the document a full load gives, dumped with indent 4
// (invalid UTF-8 in names replaced), byte for byte, on odd projects; where the
// full load fails the stream fails alike and writes nothing.
TEST(TreeJsonStream, SameBytesAsTheLoadedDocumentOnOddProjects) {
  namespace fs = std::filesystem;
  // The name labels a failure through SCOPED_TRACE, and make fills a fresh project folder. To
  // cover another odd layout, add an entry; the loop below does the comparing.
  struct Case {
    const char* name;
    std::function<void(const ProjectFolder&)> make;
  };
  const std::vector<Case> cases = {
      {"demo",
       [](const ProjectFolder& p) {
         fs::copy(DORV_SOURCE_DIR "/examples/demo", p.path(),
                  fs::copy_options::recursive | fs::copy_options::overwrite_existing);
       }},
      {"links and a cycle",
       [](const ProjectFolder& p) {
         p.container("", {{"name", "Root"}});
         p.container("a", {{"metadata", {{"k", 1}}}});
         p.container("b/inner");
         p.container("b");
         p.asset("b/data", {{"file", "x.csv"}});
         fs::create_directory_symlink(p.path() / "b", p.path() / "a/to-b");  // reached before b itself
         fs::create_directory_symlink(p.path(), p.path() / "b/up");          // back to the root
         // Makes one Asset reachable by two paths, through a link and in its own place.
         fs::create_directory_symlink(p.path() / "b/data", p.path() / "a/same-asset");
         fs::create_directory_symlink(p.path() / "missing", p.path() / "dangling");
       }},
      {"odd values and keys",
       [](const ProjectFolder& p) {
         p.write("_container.json",
                 R"({"name": "q\"uote {[,:]} \\ \n \u0001 caf\u00e9 \ud83d\ude00", "children": "mine",
                    "_id": 7, "metadata": {"e": {}, "l": [], "n": [[], {}, [{}], null, 1.5e300, -0, 0.1],
                    "deep": {"a": {"b": [1, {"c": ""}]}}, "k\"e\\y\t\u00e9": "\b\f\u007f\u001f/ \u0000"},
                    "assets": {"x": []}, "notes": 3})");
         p.scripts("", Json::array({{{"script", "s.py"}, {"priority", 2.5}, {"autorun", false}}}));
         p.asset("a", {{"name", ""}, {"metadata", Json::object()}, {"file", nullptr}});
         p.write("a/_notes/empty.md", "");
         p.write("_notes/b.txt", "tab\there\r\n\"{}\"\n");
       }},
      {"non-UTF-8 names",
       [](const ProjectFolder& p) {
         p.container("");
         // A lone 0xE9 byte is not valid UTF-8, and 0xFF and 0xFE never occur in it. A strict dump
         // would throw on such names, which is why the expected text is made with the replacing
         // error handler.
         p.container("caf\xe9", {{"name", nullptr}});
         p.asset("caf\xe9/\xff\xfe", Json::object());
         p.write("caf\xe9/_notes/n\xe9.md", "note");
       }},
      {"a notes folder holding object files",
       [](const ProjectFolder& p) {
         p.container("");
         p.write("_notes/_container.json", "{}");
         p.write("_notes/n.md", "x");
         p.container("c");
         p.write("c/_notes/_asset.json", "{}");
         p.asset("c/_notes/inner", {{"file", "f"}});
       }},
      {"an unreadable object file",
       [](const ProjectFolder& p) {
         p.container("");
         p.container("c");
         // Cut off after the colon, where a value must follow, so this file cannot be parsed.
         p.write("c/broken/_asset.json", "{\"name\": ");
       }},
      {"both object files, hidden names and a link to a folder the walk does not reach",
       [](const ProjectFolder& p) {
         p.container("");
         p.container("both");
         p.write("both/_asset.json", "{}");
         p.container("both/below");
         p.container(".hidden/c", {{"metadata", {{"from", "hidden"}}}});
         p.asset(".hidden/c/a");
         p.asset("_scripts", {{"file", "f"}});
         fs::create_directory_symlink(p.path() / ".hidden/c", p.path() / "linked");
       }},
      {"an unreadable scripts file",
       [](const ProjectFolder& p) {
         p.container("");
         // Valid JSON, but an object where the scripts files of the other cases hold an array.
         p.write("_scripts.json", "{}");
       }},
      {"a generated project",
       [](const ProjectFolder& p) {
         // Three levels of three, two Assets each, half the metadata overriding the level above.
         std::function<void(const std::string&, int)> make = [&](const std::string& folder, int level) {
           // "shared" is set again at each level, while "level0", "level1" and so on are new keys.
           // A Container at level 2 thus overrides one inherited value and adds one of its own.
           Json metadata = {{"shared", level}, {"level" + std::to_string(level), {{"at", folder}}}};
           p.container(folder, {{"name", "C " + folder}, {"tags", {"t", level}}, {"metadata", metadata}});
           p.scripts(folder, Json::array({{{"script", "root:/s.py"}}}));
           p.write((folder.empty() ? "" : folder + "/") + "_notes/n.md", "# " + folder);
           for (int a = 0; a < 2; ++a) {
             const std::string asset = (folder.empty() ? "" : folder + "/") + "asset-" + std::to_string(a);
             p.asset(asset, {{"name", "A"}, {"file", "data.csv"}, {"metadata", {{"shared", -a}}}});
           }
           // The root is level 0 and recursion ends at level 3, which gives 1 + 3 + 9 + 27 = 40
           // Containers and, at two each, 80 Assets.
           if (level == 3) return;
           for (int c = 0; c < 3; ++c) make((folder.empty() ? "" : folder + "/") + "c" + std::to_string(c), level + 1);
         };
         make("", 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFolder project;
    c.make(project);
    // Both start empty and at most one is meant to be filled: the text when the load succeeds, the
    // message when it throws. The stream's result is held against both, so success and failure
    // need no separate branches.
    std::string expected, expected_error;
    try {
      const store::LocalDB db(project.str());
      expected = tree_json(db).dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
      std::ostringstream loaded;  // the writer over a loaded database
      write_tree_json(db, loaded);
      EXPECT_EQ(loaded.str(), expected);
    } catch (const std::exception& e) {
      expected_error = e.what();
    }
    std::ostringstream out;
    std::string error;
    try {
      stream_tree_json(project.str(), out);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, expected_error);
    // Compared after a failure too: expected is then empty, so a stream that wrote part of the
    // document before throwing would fail here.
    EXPECT_EQ(out.str(), expected);
  }
}

// A cut-short object file stops tree and run with what is wrong in words, its
// path relative to the project, and once the hint to `dorv check`.
TEST_F(TreeCommandTest, BrokenObjectFileIsSaidInWordsWithTheCheckHintOnce) {
  project.container("site-north", {{"name", "North"}});
  project.write("site-north/day-2/_container.json", "{\"name\":\n");
  const std::string out = project.str("out.txt"), err = project.str("err.txt");
  const std::string expected =
      "JSONDecodeError: Could not read site-north/day-2/_container.json: the file ends before its JSON is complete "
      "(line 2, column 1).\n`dorv check` lists every problem of the project.\n";
  // With --json the same words come as one JSON object, naming the file.
  const std::string expected_json =
      core::Json({{"error", "JSONDecodeError"},
                  {"message",
                   "Could not read site-north/day-2/_container.json: the file ends before its JSON is complete "
                   "(line 2, column 1)."},
                  {"path", project.str("site-north/day-2/_container.json")}})
          .dump() +
      "\n";
  // The last case starts at site-north, yet expects the path to begin with "site-north/": it is
  // relative to the project, not to the folder given with -r.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"tree -r '" + project.str() + "'", expected},
      {"tree --json -r '" + project.str() + "'", expected_json},
      {"run -r '" + project.str() + "'", expected},
      {"tree -r '" + project.str("site-north") + "'", expected}};
  for (const auto& [args, said] : cases) {
    const std::string command = std::string("'") + DORV_EXE + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. WEXITSTATUS means something only after
    // WIFEXITED holds, so this is an ASSERT.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << args;
    EXPECT_EQ(core::read_file(out), "") << args;
    EXPECT_EQ(core::read_file(err), said) << args;
  }
}

TEST_F(TreeCommandTest, RootWithoutObjectFileIsReported) {
  // SetUp already wrote _container.json at the root, so this second object file makes the two that
  // the message counts.
  project.write("_asset.json", "{}");
  try {
    run_tree({});
    // Reached only if run_tree returns normally; without it a missing error would let the test
    // pass unnoticed.
    FAIL() << "no error";
  } catch (const core::DorvError& e) {
    EXPECT_EQ(e.what(), "2 object file(s) found. Must have one and only one: " + project.str());
  }
}

TEST_F(TreeCommandTest, RootsThatNameNoContainerAreReportedNamingThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "DorvError: Invalid root '': an empty path names no folder\n"},
      {project.str("site/one"), "DorvError: Object " + project.str("site/one") + " is an asset, not a container.\n"},
  };
  const std::string err = project.str("err.txt");
  for (const auto& [root, report] : cases) {
    // The single quotes matter for the empty root: they hand the program an empty argument, where
    // without them -r would be left without a value.
    const std::string command = std::string("'") + DORV_EXE + "' tree -r '" + root + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(core::read_file(err), report);
  }
}

TEST_F(TreeCommandTest, MissingRootNamesThePathInItsReport) {
  // The folder is never created, so opening it fails with "no such file", and the report must
  // repeat the path as it was given.
  const std::string missing = project.str("no-such-folder");
  const std::string err = project.str("err.txt");
  const std::string command = std::string("'") + DORV_EXE + "' tree -r '" + missing + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(core::read_file(err), "OSError: [Errno 2] No such file or directory: '" + missing + "'\n");
}

}  // namespace
}  // namespace dorv::cli
