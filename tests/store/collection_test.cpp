// Inserting and replacing objects: folders, object files, upsert, refusals,
// and writes that leave no temporary file behind.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "project_fixture.hpp"
#include "store/local.hpp"

namespace dorv::store {
namespace {

using testing::message_of;
using testing::ProjectFolder;
namespace fs = std::filesystem;

class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.container("", {{"metadata", {{"site", "north"}}}});
    project.container("existing", {{"name", "Old"}});
    project.asset("data", {{"file", "x.csv"}});
  }
  ProjectFolder project;
};

TEST_F(CollectionTest, InvalidKindIsRefusedBeforeLoading) {
  EXPECT_EQ(message_of([&] { LocalCollection(project.str(), "note"); }), "Invalid collection type.");
  EXPECT_EQ(message_of([&] { LocalCollection(project.str("no-such-folder"), "note"); }), "Invalid collection type.");
}

TEST_F(CollectionTest, InsertWritesTheObjectFileAndAppendsTheObject) {
  LocalDB db(project.str());
  auto& containers = db.containers();
  auto inserted = containers.insert_one("new", Json{{"name", "Caf\u00e9"}, {"metadata", {{"n", 1}}}});
  EXPECT_EQ(inserted->id(), project.str("new"));
  EXPECT_EQ(inserted->kind(), "container");
  EXPECT_EQ(inserted->at("parent"), project.str());
  EXPECT_EQ(inserted->at("metadata").dump(), R"({"site":"north","n":1})");
  EXPECT_EQ(containers.objects().back(), inserted);
  EXPECT_EQ(core::read_file(project.path() / "new" / "_container.json"),
            "{\n    \"name\": \"Caf\\u00e9\",\n    \"metadata\": {\n        \"n\": 1\n    }\n}");
  // The root's children and the other collection are not updated.
  EXPECT_EQ(db.root_container()->children().size(), 1u);
  EXPECT_TRUE(project.dot_files().empty());
}

TEST_F(CollectionTest, InsertAResourceRecordBelowAChildFolder) {
  // The new Asset's parent object is the root, its folder lies in "existing".
  auto inserted = LocalDB(project.str()).assets().insert_one(
      "existing/new", core::Asset({{"name", "A"}, {"file", "root:/x.csv"}, {"created", "2021-03-04T15:06:07"}}));
  EXPECT_EQ(inserted->kind(), "asset");
  EXPECT_EQ(inserted->at("file"), project.str("x.csv"));
  EXPECT_EQ(inserted->get_ancestors(),
            (std::vector<std::string>{project.str("existing/new"), project.str("existing"), project.str()}));
  EXPECT_EQ(inserted->at("metadata").dump(), R"({"site":"north"})");
  const Json written = core::read_json_file(project.path() / "existing/new/_asset.json");
  EXPECT_EQ(written.size(), 13u);
  EXPECT_EQ(written.begin().key(), "_id");
  EXPECT_EQ(written["created"], "2021-03-04T15:06:07");
}

TEST_F(CollectionTest, InsertRefusals) {
  LocalDB db(project.str());
  EXPECT_EQ(message_of([&] { db.assets().insert_one("data"); }), "Object data already exists.");
  EXPECT_EQ(message_of([&] { db.containers().insert_one("data"); }), "Object data already exists.");
  project.asset("both");
  project.container("both");
  EXPECT_EQ(message_of([&] { db.containers().insert_one("both"); }),
            "2 object file(s) found. Must have one and only one: " + project.str("both"));
  EXPECT_THROW(db.containers().insert_one("missing/parent/new"), fs::filesystem_error);
  EXPECT_THROW(db.containers().insert_one("list", Json::array()), core::TypeError);
  EXPECT_FALSE(fs::exists(project.path() / "list" / "_container.json"));
  EXPECT_TRUE(project.dot_files().empty());
}

TEST_F(CollectionTest, ReplaceRewritesAndReloads) {
  LocalDB db(project.str());
  auto before = db.containers().find_by_id(project.str("existing"));
  auto replaced = db.containers().replace_one(project.str("existing"), Json{{"name", "New"}});
  EXPECT_EQ(replaced, before);
  EXPECT_EQ(replaced->at("name"), "New");
  EXPECT_EQ(replaced->at("parent"), project.str());
  EXPECT_EQ(core::read_json_file(project.path() / "existing/_container.json"), Json({{"name", "New"}}));
  EXPECT_TRUE(project.dot_files().empty());
}

TEST_F(CollectionTest, ReplaceOfAnObjectTheCollectionDoesNotHoldReturnsNothing) {
  project.container("later");
  LocalDB db(project.str());
  project.container("later/added");
  EXPECT_EQ(db.containers().replace_one("later/added", Json{{"name", "x"}}), nullptr);
  EXPECT_EQ(core::read_json_file(project.path() / "later/added/_container.json")["name"], "x");
}

TEST_F(CollectionTest, UpsertInsertsAMissingObjectAndReturnsNothing) {
  LocalDB db(project.str());
  EXPECT_EQ(message_of([&] { db.containers().replace_one("fresh", Json::object()); }),
            "Object fresh does not exists.");
  EXPECT_FALSE(fs::exists(project.path() / "fresh"));
  EXPECT_EQ(db.containers().replace_one("fresh", Json{{"name", "F"}}, true), nullptr);
  EXPECT_EQ(db.containers().objects().back()->id(), project.str("fresh"));
  EXPECT_EQ(db.containers().objects().back()->at("name"), "F");
}

TEST_F(CollectionTest, ReplaceRefusesFoldersWithoutOneObjectFileOfItsKind) {
  LocalDB db(project.str());
  fs::create_directory(project.path() / "plain");
  EXPECT_EQ(message_of([&] { db.containers().replace_one("plain", Json::object()); }),
            "0 object file(s) found. Must have one and only one: " + project.str("plain"));
  const std::string asset_file = core::read_file(project.path() / "data/_asset.json");
  EXPECT_EQ(message_of([&] { db.containers().replace_one("data", Json::object()); }),
            "Object " + project.str("data") + " is an asset, not a container.");
  EXPECT_EQ(message_of([&] { db.assets().replace_one("existing", Json::object()); }),
            "Object " + project.str("existing") + " is a container, not an asset.");
  EXPECT_EQ(core::read_file(project.path() / "data/_asset.json"), asset_file);
  EXPECT_FALSE(fs::exists(project.path() / "data/_container.json"));
}

TEST_F(CollectionTest, FailedWriteLeavesNoTemporaryFile) {
  LocalDB db(project.str());
  // The name is there (so the folder counts as an Asset) but cannot be replaced by a file.
  fs::create_directories(project.path() / "blocked" / "_asset.json" / "inside");
  EXPECT_ANY_THROW(db.assets().replace_one("blocked", Json{{"name", "x"}}));
  EXPECT_TRUE(fs::is_directory(project.path() / "blocked" / "_asset.json" / "inside"));
  EXPECT_TRUE(project.dot_files().empty());
}

TEST_F(CollectionTest, RecordThatTheResourceWriterRefusesWritesNothing) {
  LocalDB db(project.str());
  core::Container record(Json{{"scripts", Json::array({{{"script", "a.py"}}})}});
  EXPECT_THROW(db.containers().replace_one("existing", record), core::TypeError);
  EXPECT_EQ(core::read_json_file(project.path() / "existing/_container.json"), Json({{"name", "Old"}}));
}

TEST_F(CollectionTest, ReloadOfAContainerLoadsItsSubtreeAnew) {
  LocalDB db(project.str());
  auto root = db.root_container();
  auto old_child = root->children().at(0);
  project.container("second");
  project.write("_container.json", R"({"metadata": {"site": "south"}})");
  root->reload();
  EXPECT_EQ(root->children().size(), 2u);
  EXPECT_NE(root->children().at(0), old_child);
  EXPECT_EQ(root->at("metadata")["site"], "south");
  // The collection keeps the objects it held.
  EXPECT_EQ(db.containers().objects().size(), 2u);
  EXPECT_EQ(db.containers().objects().at(1), old_child);
  EXPECT_EQ(old_child->at("parent"), project.str());
}

}  // namespace
}  // namespace dorv::store
