// Inserting and replacing objects: folders, object files, upsert, refusals,
// and writes that leave no temporary file behind.
#include <gtest/gtest.h>

#include <limits>

#include "core/errors.hpp"
#include "project_fixture.hpp"
#include "store/local.hpp"

namespace dorv::store {
namespace {

using testing::message_of;
using testing::ProjectFolder;
namespace fs = std::filesystem;

// Runs each test on a fresh project on disk: a root Container, a Container "existing" and an Asset
// "data". A test opens it with LocalDB, which reads the folder tree at that moment, so objects put
// on disk before the opening are held by the collections and later ones are not; several tests
// depend on that order. It then writes through insert_one or replace_one and compares two sides:
// the objects in memory, which carry inherited metadata and resolved paths, and the object files.
// Refusals are compared by message or error type, mostly together with a check that the disk is as
// it was.
class CollectionTest : public ::testing::Test {
 protected:
  // The empty path makes the project folder itself the root Container. Its "site" is the value
  // that tests look for as inherited metadata, while "existing" has no metadata of its own and
  // "data" names its file relative to its folder.
  void SetUp() override {
    project.container("", {{"metadata", {{"site", "north"}}}});
    project.container("existing", {{"name", "Old"}});
    project.asset("data", {{"file", "x.csv"}});
  }
  ProjectFolder project;
};

TEST_F(CollectionTest, InvalidKindIsRefusedBeforeLoading) {
  EXPECT_EQ(message_of([&] { LocalCollection(project.str(), "note"); }), "Invalid collection type.");
  // This folder does not exist, so getting the same message shows that the kind is checked before
  // the path is looked at.
  EXPECT_EQ(message_of([&] { LocalCollection(project.str("no-such-folder"), "note"); }), "Invalid collection type.");
}

TEST_F(CollectionTest, InsertWritesTheObjectFileAndAppendsTheObject) {
  LocalDB db(project.str());
  auto& containers = db.containers();
  // The record has a non-ASCII letter and metadata of its own, so that the file and the object in
  // memory can be told apart below.
  auto inserted = containers.insert_one("new", Json{{"name", "Caf\u00e9"}, {"metadata", {{"n", 1}}}});
  EXPECT_EQ(inserted->id(), project.str("new"));
  EXPECT_EQ(inserted->kind(), "container");
  EXPECT_EQ(inserted->at("parent"), project.str());
  // In memory the parent's metadata comes first and the object's own is laid over it: {"site"}
  // from the root, then {"n"}.
  EXPECT_EQ(inserted->at("metadata").dump(), R"({"site":"north","n":1})");
  // The returned pointer is the very object the collection holds, appended at its end, not a
  // second copy.
  EXPECT_EQ(containers.objects().back(), inserted);
  EXPECT_EQ(core::read_file(project.path() / "new" / "_container.json"),
            "{\n    \"name\": \"Caf\\u00e9\",\n    \"metadata\": {\n        \"n\": 1\n    }\n}");
  // The root's children and the other collection are not updated.
  EXPECT_EQ(db.root_container()->children().size(), 1u);
  EXPECT_TRUE(project.dot_files().empty());
}

TEST_F(CollectionTest, InsertAResourceRecordBelowAChildFolder) {
  // The new Asset's parent object is the root, its folder lies in "existing".
  auto inserted =
      LocalDB(project.str())
          .assets()
          .insert_one("existing/new",
                      core::Asset({{"name", "A"}, {"file", "root:/x.csv"}, {"created", "2021-03-04T15:06:07"}}));
  EXPECT_EQ(inserted->kind(), "asset");
  // The prefix "root:/" resolves against the project root, not against the folder "existing/new"
  // in which the object file lies.
  EXPECT_EQ(inserted->at("file"), project.str("x.csv"));
  // Ancestors run from the object's own id up to the root, and "existing" is among them because
  // they follow the folders.
  EXPECT_EQ(inserted->get_ancestors(),
            (std::vector<std::string>{project.str("existing/new"), project.str("existing"), project.str()}));
  EXPECT_EQ(inserted->at("metadata").dump(), R"({"site":"north"})");
  const Json written = core::read_json_file(project.path() / "existing/new/_asset.json");
  // A core::Asset is written as a whole record of 13 keys beginning with "_id", whereas a plain
  // Json record is written with just the keys it was given.
  EXPECT_EQ(written.size(), 13u);
  EXPECT_EQ(written.begin().key(), "_id");
  // A creation time given by the caller is kept and not replaced by the time of writing.
  EXPECT_EQ(written["created"], "2021-03-04T15:06:07");
}

TEST_F(CollectionTest, InsertRefusals) {
  LocalDB db(project.str());
  EXPECT_EQ(message_of([&] { db.assets().insert_one("data"); }), "Object data already exists.");
  // The folder holds an Asset, yet a Container is refused too: one folder can carry one object,
  // whatever its kind.
  EXPECT_EQ(message_of([&] { db.containers().insert_one("data"); }), "Object data already exists.");
  // Both files are made after the opening, so the refusal must come from looking at the disk and
  // not from the objects in memory.
  project.asset("both");
  project.container("both");
  EXPECT_EQ(message_of([&] { db.containers().insert_one("both"); }),
            "2 object file(s) found. Must have one and only one: " + project.str("both"));
  // Missing parent folders are not made on the way; the caller gets the file system's own error.
  EXPECT_THROW(db.containers().insert_one("missing/parent/new"), fs::filesystem_error);
  // A record must be a map. The next check is only about the object file and says nothing on
  // whether the folder "list" was made.
  EXPECT_THROW(db.containers().insert_one("list", Json::array()), core::TypeError);
  EXPECT_FALSE(fs::exists(project.path() / "list" / "_container.json"));
  EXPECT_TRUE(project.dot_files().empty());
}

TEST_F(CollectionTest, ReplaceRewritesAndReloads) {
  LocalDB db(project.str());
  auto before = db.containers().find_by_id(project.str("existing"));
  // The object is named by its id, the full path, here; other tests pass a path relative to the
  // project, and both work.
  auto replaced = db.containers().replace_one(project.str("existing"), Json{{"name", "New"}});
  // The object is reloaded in place: whoever already holds the pointer sees the new name, and the
  // collection needs no new entry.
  EXPECT_EQ(replaced, before);
  EXPECT_EQ(replaced->at("name"), "New");
  EXPECT_EQ(replaced->at("parent"), project.str());
  // The parent checked above is worked out on reloading and is not written to the file.
  EXPECT_EQ(core::read_json_file(project.path() / "existing/_container.json"), Json({{"name", "New"}}));
  EXPECT_TRUE(project.dot_files().empty());
}

TEST_F(CollectionTest, ReplaceOfAnObjectTheCollectionDoesNotHoldReturnsNothing) {
  // The order makes the case: "later" is there when the project is opened, "later/added" only
  // afterwards, so its object file exists while the collection knows nothing of it.
  project.container("later");
  LocalDB db(project.str());
  project.container("later/added");
  // A null result means that the collection holds no such object, not that the write failed: the
  // file has the new name.
  EXPECT_EQ(db.containers().replace_one("later/added", Json{{"name", "x"}}), nullptr);
  EXPECT_EQ(core::read_json_file(project.path() / "later/added/_container.json")["name"], "x");
}

TEST_F(CollectionTest, UpsertInsertsAMissingObjectAndReturnsNothing) {
  LocalDB db(project.str());
  // Without the upsert flag a missing folder is an error, and the message repeats the path as it
  // was passed in, not the full one.
  EXPECT_EQ(message_of([&] { db.containers().replace_one("fresh", Json::object()); }), "Object fresh does not exists.");
  EXPECT_FALSE(fs::exists(project.path() / "fresh"));
  // The upsert returns null although it inserted the object, so a caller that needs it must take
  // it from the collection, where it is the last one.
  EXPECT_EQ(db.containers().replace_one("fresh", Json{{"name", "F"}}, true), nullptr);
  EXPECT_EQ(db.containers().objects().back()->id(), project.str("fresh"));
  EXPECT_EQ(db.containers().objects().back()->at("name"), "F");
}

TEST_F(CollectionTest, ReplaceRefusesFoldersWithoutOneObjectFileOfItsKind) {
  LocalDB db(project.str());
  // This folder exists but has no object file, which without the upsert flag is refused with a
  // count of 0.
  fs::create_directory(project.path() / "plain");
  EXPECT_EQ(message_of([&] { db.containers().replace_one("plain", Json::object()); }),
            "0 object file(s) found. Must have one and only one: " + project.str("plain"));
  project.asset("both");
  project.container("both");
  // The upsert flag fills in a missing object but does not settle a doubtful one: two object files
  // are refused even with it.
  EXPECT_EQ(message_of([&] { db.containers().replace_one("both", Json::object(), true); }),
            "2 object file(s) found. Must have one and only one: " + project.str("both"));
  // The text is kept to show later that the refused replacement left the Asset's file unchanged
  // byte for byte.
  const std::string asset_file = core::read_file(project.path() / "data/_asset.json");
  EXPECT_EQ(message_of([&] { db.containers().replace_one("data", Json::object()); }),
            "Object " + project.str("data") + " is an asset, not a container.");
  EXPECT_EQ(message_of([&] { db.assets().replace_one("existing", Json::object()); }),
            "Object " + project.str("existing") + " is a container, not an asset.");
  EXPECT_EQ(core::read_file(project.path() / "data/_asset.json"), asset_file);
  EXPECT_FALSE(fs::exists(project.path() / "data/_container.json"));
}

TEST_F(CollectionTest, UpsertTakesOverAFolderWithoutObjectFile) {
  // What an interrupted write leaves: the folder, perhaps a temporary file.
  project.write("left/._asset.json.k3j5h1m2n4.tmp", "{\"na");
  LocalDB db(project.str());
  // The folder is there, but without an object file it counts as missing, so the upsert inserts
  // the object and returns null as for a new folder.
  EXPECT_EQ(db.assets().replace_one("left", Json{{"name", "L"}, {"file", "l.csv"}}, true), nullptr);
  EXPECT_EQ(core::read_json_file(project.path() / "left/_asset.json"), Json({{"name", "L"}, {"file", "l.csv"}}));
  auto added = db.assets().objects().back();
  EXPECT_EQ(added->id(), project.str("left"));
  EXPECT_EQ(added->at("parent"), project.str());
  // The relative file name is resolved against the object's own folder, "left", while its record
  // on disk keeps "l.csv".
  EXPECT_EQ(added->at("file"), project.str("left/l.csv"));
}

// A record is checked as loading checks an object file, before any folder or
// file is made: a write never leaves a project that fails to load.
TEST_F(CollectionTest, RecordsThatLoadingRefusesAreNeverWritten) {
  // Each record goes through four ways in: loading a file written by hand, inserting, upserting
  // and replacing. All must give the same text apart from the folder.
  struct Case {
    std::string kind;
    Json record;
    std::string error;  // "{F}" stands for the object's folder
  };
  const std::vector<Case> cases = {
      {"asset", {{"metadata", "oops"}}, "The metadata of {F}/_asset.json must be a map"},
      {"container", {{"metadata", Json::array({1})}}, "The metadata of {F}/_container.json must be a map"},
      {"asset", {{"name", "x"}, {"file", 5}}, "The file of the Asset in {F} must be a text, not 5"},
      {"asset", {{"file", Json::array({"a"})}}, "The file of the Asset in {F} must be a text, not ['a']"},
  };
  // Opened while the project is still good, since the loop puts a bad file on disk for a moment
  // and only a second LocalDB is meant to stumble over it.
  LocalDB db(project.str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.record.dump());
    LocalCollection& collection = c.kind == "asset" ? db.assets() : db.containers();
    const std::string existing = c.kind == "asset" ? "data" : "existing";
    const auto expected = [&](const std::string& folder) {
      std::string text = c.error;
      // Replaces the three characters of the mark, so each error text must contain it: without it
      // find gives npos and replace throws.
      return text.replace(text.find("{F}"), 3, project.str(folder));
    };
    // The same content written by hand is what loading refuses with that text.
    project.write("fresh/_" + c.kind + ".json", c.record.dump());
    EXPECT_EQ(message_of([&] { LocalDB again(project.str()); }), expected("fresh"));
    // Removed again so that the writes below start without the folder; otherwise they would meet
    // an existing object instead of a new one.
    fs::remove_all(project.path() / "fresh");

    EXPECT_EQ(message_of([&] { collection.insert_one("fresh", c.record); }), expected("fresh"));
    EXPECT_EQ(message_of([&] { collection.replace_one("fresh", c.record, true); }), expected("fresh"));
    EXPECT_FALSE(fs::exists(project.path() / "fresh"));
    const std::string before = core::read_file(project.path() / existing / ("_" + c.kind + ".json"));
    // Here the object is there already, so the check must come before its good file is
    // overwritten; the comparison after it shows that it does.
    EXPECT_EQ(message_of([&] { collection.replace_one(existing, c.record); }), expected(existing));
    EXPECT_EQ(core::read_file(project.path() / existing / ("_" + c.kind + ".json")), before);
  }
  // What only an Asset resolves is free in a Container.
  EXPECT_NO_THROW(db.containers().insert_one("fresh", Json{{"file", 5}}));
  EXPECT_NO_THROW(LocalDB again(project.str()));
}

// JSON has no NaN or infinite numbers: the writer would put null in their place.
TEST_F(CollectionTest, NumbersJsonCannotHoldAreRefusedNamingTheKey) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Json record;
    std::string key;
    std::string value;
  };
  // The key is a path to the bad number: map keys are joined by dots and list places counted from
  // 0. In "tags[1].deep[0]" the second tag is a map whose "deep" begins with the NaN.
  const std::vector<Case> cases = {
      {{{"metadata", {{"t", nan}}}}, "metadata.t", "nan"},
      {{{"name", "n"}, {"score", inf}}, "score", "inf"},
      {{{"metadata", {{"v", Json::array({1.5, -inf})}}}}, "metadata.v[1]", "-inf"},
      {{{"tags", Json::array({"a", {{"deep", Json::array({nan})}}})}}, "tags[1].deep[0]", "nan"},
  };
  LocalDB db(project.str());
  for (const Case& c : cases) {
    for (const std::string kind : {"asset", "container"}) {
      SCOPED_TRACE(kind + " " + c.key);
      LocalCollection& collection = kind == "asset" ? db.assets() : db.containers();
      const std::string existing = kind == "asset" ? "data" : "existing";
      const auto expected = [&](const std::string& folder) {
        return "Cannot write " + project.str(folder + "/_" + kind + ".json") + ": " + c.key + " is " + c.value +
               ", and JSON has no NaN or infinite numbers";
      };
      EXPECT_EQ(message_of([&] { collection.insert_one("fresh", c.record); }), expected("fresh"));
      // The same insert can be tried again because the first attempt left no folder; this time the
      // error's type is checked.
      EXPECT_THROW(collection.insert_one("fresh", c.record), core::ValueError);
      EXPECT_EQ(message_of([&] { collection.replace_one("fresh", c.record, true); }), expected("fresh"));
      EXPECT_FALSE(fs::exists(project.path() / "fresh"));
      const std::string before = core::read_file(project.path() / existing / ("_" + kind + ".json"));
      EXPECT_EQ(message_of([&] { collection.replace_one(existing, c.record); }), expected(existing));
      EXPECT_EQ(core::read_file(project.path() / existing / ("_" + kind + ".json")), before);
    }
  }
}

// Nesting is limited as for every JSON value read from outside.
TEST_F(CollectionTest, RecordsNestedBeyondTheLimitAreRefused) {
  // Each turn of the loop wraps the value in one more list. nested(3) starts with [], wraps it
  // once and returns {"deep": [[]]}: the record, the outer list and the inner one.
  const auto nested = [](int levels) {  // the record itself is the first level
    Json value = Json::array();
    for (int i = 2; i < levels; ++i) value = Json::array({value});
    return Json{{"deep", value}};
  };
  LocalDB db(project.str());
  // A record exactly at the limit is accepted; one level more, below, is refused, which pins the
  // boundary from both sides.
  EXPECT_NO_THROW(db.assets().insert_one("deepest", nested(core::max_json_depth)));
  EXPECT_EQ(message_of([&] { db.assets().insert_one("deeper", nested(core::max_json_depth + 1)); }),
            "Cannot write " + project.str("deeper/_asset.json") + ": deep is nested deeper than 512 levels");
  EXPECT_THROW(db.assets().insert_one("deeper", nested(core::max_json_depth + 1)), core::ValueError);
  EXPECT_FALSE(fs::exists(project.path() / "deeper"));
}

TEST_F(CollectionTest, PathsWithANulCharacterAreRefused) {
  LocalDB db(project.str());
  // The length must be given: built from the bare literal, the string would end at the NUL and be
  // just "new". That is also the folder a path cut short would make, hence the last check.
  const std::string path("new\0x", 5);
  EXPECT_THROW(db.assets().insert_one(path, Json::object()), core::ValueError);
  EXPECT_THROW(db.assets().replace_one(path, Json::object(), true), core::ValueError);
  EXPECT_FALSE(fs::exists(project.path() / "new"));
}

TEST_F(CollectionTest, FailedWriteLeavesNoTemporaryFile) {
  LocalDB db(project.str());
  // The name is there (so the folder counts as an Asset) but cannot be replaced by a file.
  fs::create_directories(project.path() / "blocked" / "_asset.json" / "inside");
  EXPECT_ANY_THROW(db.assets().replace_one("blocked", Json{{"name", "x"}}));
  // The folder inside keeps "_asset.json" from being empty, so it can be neither replaced by a
  // file nor removed as an empty folder.
  EXPECT_TRUE(fs::is_directory(project.path() / "blocked" / "_asset.json" / "inside"));
  EXPECT_TRUE(project.dot_files().empty());
}

TEST_F(CollectionTest, RecordThatTheResourceWriterRefusesWritesNothing) {
  LocalDB db(project.str());
  // A core::Container is written by another path than plain Json, and here its scripts hold a
  // plain map, which that writer refuses before the file is touched.
  core::Container record(Json{{"scripts", Json::array({{{"script", "a.py"}}})}});
  EXPECT_THROW(db.containers().replace_one("existing", record), core::TypeError);
  EXPECT_EQ(core::read_json_file(project.path() / "existing/_container.json"), Json({{"name", "Old"}}));
}

TEST_F(CollectionTest, ReloadOfAContainerLoadsItsSubtreeAnew) {
  LocalDB db(project.str());
  auto root = db.root_container();
  // Holding the pointer keeps the old child alive over the reload, so that comparing addresses
  // afterwards is meaningful.
  auto old_child = root->children().at(0);
  project.container("second");
  project.write("_container.json", R"({"metadata": {"site": "south"}})");
  root->reload();
  // The reload finds "existing" and "second", and even the unchanged "existing" is a new object.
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
