// The script-side project: where it opens its project (environment, working
// directories, development mode), the records its finds return, and how
// add_asset names, fills and writes new Assets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <regex>
#include <set>

#include "core/errors.hpp"
#include "project_fixture.hpp"
#include "store/local_project.hpp"

namespace dorv::store {
namespace {

using testing::message_of;
using testing::ProjectFolder;
namespace fs = std::filesystem;

void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

// A project R with child C (holding Asset a and child D with Asset b), and
// the process state a DorvProject changes saved and restored around each test.
class DorvProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    for (const char* name : {container_id_variable, script_id_variable, original_dir_variable}) {
      saved_env_.emplace_back(name, environment_value(name));
      ::unsetenv(name);
    }
    project.container("", {{"name", "R"}, {"metadata", {{"site", "north"}, {"unit", "C"}}}});
    project.container("C", {{"name", "C"}, {"colour", "red"}, {"metadata", {{"unit", "K"}}}});
    project.scripts("C", Json::array({{{"script", "s.py"}, {"priority", 2}}}));
    project.asset("C/a", {{"name", "a"}, {"file", "a.csv"}, {"tags", {"x", "y"}}});
    project.container("C/D", {{"name", "D"}});
    project.asset("C/D/b", {{"name", "b"}, {"file", "../b.csv"}});
    // The process starts in a plain folder beside the project.
    start_dir = project.path() / "start";
    fs::create_directories(start_dir);
    fs::current_path(start_dir);
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    for (const auto& [name, value] : saved_env_) set_or_unset(name, value);
  }

  std::string read_asset_file(const std::string& relative) const {
    return core::read_file(project.path() / relative / "_asset.json");
  }

  ProjectFolder project;
  fs::path start_dir;

 private:
  fs::path saved_cwd_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_env_;
};

TEST_F(DorvProjectTest, StartedOnAContainerWorksOnItsSubtree) {
  ::setenv(container_id_variable, project.str("C").c_str(), 1);
  DorvProject p;
  EXPECT_EQ(p.root(), project.str("C"));
  EXPECT_EQ(fs::current_path(), project.path() / "C");
  EXPECT_FALSE(DorvProject::dev_mode());

  auto own = p.find_container();
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->at("_id"), project.str("C"));
  EXPECT_EQ(own->at("parent"), nullptr);  // the database's root
  EXPECT_EQ(own->at("children"), Json::array({project.str("C/D")}));
  EXPECT_EQ(own->at("assets"), Json::array({project.str("C/a")}));
  ASSERT_EQ(own->scripts().size(), 1u);
  EXPECT_EQ(own->scripts()[0].script(), project.str("C/s.py"));
  EXPECT_EQ(own->scripts()[0].priority(), 2);
  // Inherited metadata, own values winning; keys that are no properties dropped.
  EXPECT_EQ(own->at("metadata").dump(), R"({"site":"north","unit":"K"})");
  EXPECT_FALSE(own->contains("colour"));

  std::vector<std::string> ids;
  for (const auto& asset : p.find_assets()) ids.push_back(asset.at("_id"));
  EXPECT_EQ(ids, (std::vector<std::string>{project.str("C/a"), project.str("C/D/b")}));
  auto b = p.find_asset(query_from_json({{"name", "b"}}));
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->at("file"), project.str("C/D/b.csv"));
  EXPECT_EQ(b->at("parent"), project.str("C/D"));
  EXPECT_FALSE(p.find_asset(query_from_json({{"name", "nothing"}})).has_value());
  EXPECT_EQ(p.find_containers().size(), 2u);
  EXPECT_EQ(p.find_containers(query_from_json({{"name", "D"}})).at(0).at("_id"), project.str("C/D"));
}

TEST_F(DorvProjectTest, RootsInAndOutOfDevelopmentMode) {
  EXPECT_TRUE(DorvProject::dev_mode());
  EXPECT_EQ(message_of([] { DorvProject p; }), "Root Container not passed and DORV_CONTAINER_ID not set.");
  // A relative dev_root resolves against the starting folder.
  EXPECT_EQ(DorvProject(std::nullopt, "../C/D").root(), project.str("C/D"));
  // An explicit root wins over dev_root, and over DORV_CONTAINER_ID.
  EXPECT_EQ(DorvProject(project.str("C"), "../C/D").root(), project.str("C"));
  ::setenv(container_id_variable, project.str("C").c_str(), 1);
  EXPECT_EQ(DorvProject(std::nullopt, "../C/D").root(), project.str("C"));
  EXPECT_EQ(DorvProject(project.str(), std::nullopt).root(), project.str());
}

TEST_F(DorvProjectTest, RelativeRootsResolveAgainstTheFirstWorkingDirectory) {
  DorvProject first("../C");
  EXPECT_EQ(environment_value(original_dir_variable), start_dir.string());
  EXPECT_EQ(fs::current_path(), project.path() / "C");
  // The working directory is now C, yet the same relative root names C again.
  DorvProject second("../C/D");
  EXPECT_EQ(second.root(), project.str("C/D"));
  EXPECT_EQ(fs::current_path(), project.path() / "C/D");
  EXPECT_EQ(environment_value(original_dir_variable), start_dir.string());

  // A value already in the environment is kept and used.
  ::setenv(original_dir_variable, project.str("C").c_str(), 1);
  EXPECT_EQ(DorvProject("D").root(), project.str("C/D"));
}

TEST_F(DorvProjectTest, LoadFailuresPassThrough) {
  EXPECT_EQ(message_of([] { DorvProject p("."); }),
            "0 object file(s) found. Must have one and only one: " + start_dir.string());
}

TEST_F(DorvProjectTest, AddAssetWritesTheObjectFileInKeyOrder) {
  ::setenv(container_id_variable, project.str("C").c_str(), 1);
  ::setenv(script_id_variable, "/scripts/fit.py", 1);
  DorvProject p;
  Json asset = {{"type", "result"}, {"name", "fit"}, {"creator", "me"}, {"file", "fit.csv"}};
  EXPECT_EQ(p.add_asset(asset), project.str("C/fit/fit.csv"));
  // Keys the caller gave keep their place, added ones follow.
  EXPECT_EQ(read_asset_file("C/fit"),
            "{\n    \"type\": \"result\",\n    \"name\": \"fit\",\n    \"creator\": \"/scripts/fit.py\",\n"
            "    \"file\": \"fit.csv\",\n    \"creator_type\": \"script\"\n}");
  EXPECT_EQ(asset["creator_type"], "script");  // changed in place
  // The new Asset joins the collection; the data file itself is not created.
  EXPECT_EQ(p.find_asset(query_from_json({{"name", "fit"}}))->at("file"), project.str("C/fit/fit.csv"));
  EXPECT_FALSE(fs::exists(project.path() / "C/fit/fit.csv"));
}

TEST_F(DorvProjectTest, AddAssetNamesTheFolder) {
  ::setenv(container_id_variable, project.str("C").c_str(), 1);
  DorvProject p;
  struct Case {
    Json asset;
    std::optional<std::string> id;
    std::string folder;  // relative to C
    std::string file;
  };
  const std::vector<Case> cases = {
      {{{"name", "n1"}, {"file", "x.csv"}}, std::nullopt, "n1", "x.csv"},
      {{{"name", ""}, {"file", "data.csv"}}, std::nullopt, "data.csv", "data.csv"},
      {{{"name", "n2"}}, std::nullopt, "n2", "n2"},
      {{{"name", "n3"}, {"file", nullptr}}, "sub", "sub", "sub"},
      {{{"name", "n4"}, {"file", "out/y.csv"}}, "D/n4", "D/n4", "out/y.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asset.dump());
    Json asset = c.asset;
    EXPECT_EQ(p.add_asset(asset, c.id), project.str("C/" + c.folder + "/" + c.file));
    Json written = core::read_json_file(project.path() / "C" / c.folder / "_asset.json");
    EXPECT_EQ(written["file"], c.file);
    EXPECT_EQ(written["creator"], nullptr);  // neither DORV_SCRIPT_ID nor a caller
  }
  // A root-form file names its place under the project root.
  Json rooted = {{"name", "n5"}, {"file", "root:/shared/z.csv"}};
  EXPECT_EQ(p.add_asset(rooted), project.str("shared/z.csv"));
}

TEST_F(DorvProjectTest, AddAssetWithAnEmptyMapUsesOneNewUuid) {
  DorvProject p(project.str());
  Json asset = Json::object();
  const std::string path = p.add_asset(asset, std::nullopt, true, std::string("/work/caller.py"));
  const std::string id = asset["file"];
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(path, project.str(id + "/" + id));
  EXPECT_EQ(read_asset_file(id), "{\n    \"file\": \"" + id +
                                     "\",\n    \"creator_type\": \"script\",\n    \"creator\": \"/work/caller.py\"\n}");
}

TEST_F(DorvProjectTest, AddAssetTwiceReplacesOrRefuses) {
  DorvProject p(project.str());
  Json first = {{"name", "fit"}, {"file", "fit.csv"}, {"note", "first"}};
  p.add_asset(first);
  Json second = {{"name", "fit"}, {"file", "fit.csv"}};
  p.add_asset(second);
  // The whole file is replaced: the first call's extra key is gone.
  EXPECT_FALSE(core::read_json_file(project.path() / "fit/_asset.json").contains("note"));

  Json third = {{"name", "fit"}, {"file", "other.csv"}};
  EXPECT_EQ(message_of([&] { p.add_asset(third, std::nullopt, false); }), "Object fit already exists.");
  EXPECT_EQ(core::read_json_file(project.path() / "fit/_asset.json")["file"], "fit.csv");
}

// An interrupted add_asset can leave its folder without an object file; the
// next add_asset of that name takes the folder over.
TEST_F(DorvProjectTest, AddAssetTakesOverAFolderWithoutObjectFile) {
  DorvProject p(project.str());
  fs::create_directories(project.path() / "plain");
  Json asset = {{"name", "plain"}};
  EXPECT_EQ(p.add_asset(asset), project.str("plain/plain"));
  EXPECT_EQ(core::read_json_file(project.path() / "plain/_asset.json")["file"], "plain");
  EXPECT_EQ(p.find_asset(query_from_json({{"name", "plain"}}))->at("_id"), project.str("plain"));
  fs::create_directories(project.path() / "plain2");
  Json again = {{"name", "plain2"}};
  EXPECT_NO_THROW(p.add_asset(again, std::nullopt, false));
  EXPECT_NO_THROW(DorvProject(project.str()).find_assets());
}

// What would break the project, or land outside it, is refused before
// anything is written, and the project keeps loading.
TEST_F(DorvProjectTest, AddAssetRefusesWhatWouldBreakTheProject) {
  DorvProject p(project.str("C"));
  struct Case {
    Json asset;
    std::optional<std::string> id;
    std::string message;
  };
  const std::string nul("a\0b", 3);
  const std::vector<Case> cases = {
      {{{"metadata", "oops"}}, "bad", "The metadata of " + project.str("C/bad/_asset.json") + " must be a map"},
      {{{"name", "n"}, {"metadata", {{"t", std::numeric_limits<double>::quiet_NaN()}}}},
       std::nullopt,
       "Cannot write " + project.str("C/n/_asset.json") +
           ": metadata.t is nan, and JSON has no NaN or infinite numbers"},
      {{{"name", "../x"}}, std::nullopt, "Invalid Asset id \"../x\": a folder name must not be \".\" or \"..\"."},
      {{{"name", "n"}},
       project.str("x"),
       "Invalid Asset id \"" + project.str("x") +
           "\": it must be a path below the root Container, not an absolute path."},
      {{{"file", "/abs/x.csv"}},
       std::nullopt,
       "Invalid Asset id \"/abs/x.csv\": it must be a path below the root Container, not an absolute path."},
      {{{"name", ".hidden"}},
       std::nullopt,
       "Invalid Asset id \".hidden\": a folder name must not begin with \".\": such folders are never loaded."},
      {{{"name", "_notes"}},
       std::nullopt,
       "Invalid Asset id \"_notes\": \"_notes\" is reserved for the project's own files."},
      {{{"name", nul}}, std::nullopt, "Invalid Asset id \"a\\x00b\": a folder name must not contain a NUL character."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (bool overwrite : {true, false}) {
      Json asset = c.asset;
      EXPECT_EQ(message_of([&] { p.add_asset(asset, c.id, overwrite); }), c.message);
    }
  }
  Json outside = {{"name", "../y"}};
  EXPECT_THROW(p.add_asset(outside), core::ValueError);
  EXPECT_EQ(outside, Json({{"name", "../y"}}));  // a refused id leaves the map as it was
  // Nothing was written anywhere.
  for (const char* name : {"C/bad", "C/n", "x", "y", "C/.hidden", "C/_notes"}) {
    EXPECT_FALSE(fs::exists(project.path() / name)) << name;
  }
  EXPECT_EQ(DorvProject(project.str()).find_assets().size(), 2u);
}

TEST_F(DorvProjectTest, AddAssetRefusesWhatCannotNameAFolderBeforeWriting) {
  DorvProject p(project.str());
  for (Json asset : {Json{{"name", 5}}, Json{{"name", "n"}, {"file", Json::array()}}}) {
    EXPECT_THROW(p.add_asset(asset), core::TypeError);
  }
  Json list = Json::array();
  EXPECT_THROW(p.add_asset(list), core::TypeError);
  EXPECT_FALSE(fs::exists(project.path() / "n"));
}

}  // namespace
}  // namespace dorv::store
