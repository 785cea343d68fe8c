/*
 * Checks how Containers and Assets are made, saved, renamed and given their data file, by calling
 * the controller on real folders and then reading the disk back. Each save returns the folder's
 * path, which may differ from the one passed in, so tests that go on with a renamed folder use the
 * returned value. Refusals are checked twice: by the exception, and by the files that must be
 * unchanged afterwards. The last two tests touch no disk and cover the Windows path prefix and the
 * small choice types that the saving calls take.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <system_error>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
using testing::expect_message;
namespace fs = std::filesystem;

// Adds two views of the disk to the project fixture. Comparing parsed values alone would miss a
// changed key order, and looking at one expected file would miss a stray one beside it.
class Create : public testing::TempProject {
 protected:
  // Returns the top-level keys in the order Json iterates them. The order tests take this to be
  // the order in the file, so they depend on a Json type that does not sort its keys.
  std::vector<std::string> keys_of(const std::string& file) {
    std::vector<std::string> keys;
    // Kept in a named variable because items() refers to the object it is called on, which has to
    // outlive the loop.
    const Json written = read_json(file);
    for (const auto& [key, unused] : written.items()) keys.push_back(key);
    return keys;
  }
  // Nothing but the expected entries: no temporary files left behind.
  std::vector<std::string> entries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no specified order, so they are sorted before being
    // compared with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Create, ToContainerWritesDefaultsInOrder) {
  const std::string f = folder("f");
  // No rename choice is passed, so the folder keeps its path although a name is given. The name is
  // stored trimmed: " A " becomes "A".
  EXPECT_EQ(to_container(f, {{"name", " A "}, {"extra", {1}}}), f);
  const std::string file = f + "/_container.json";
  // The defaults come first in a fixed order, and a key that is not one of them, here extra,
  // follows at the end.
  EXPECT_EQ(keys_of(file),
            (std::vector<std::string>{"created", "name", "type", "description", "tags", "metadata", "extra"}));
  Json written = read_json(file);
  EXPECT_EQ(written["name"], "A");
  // The value depends on the clock, so only its shape is checked. regex_match has to match the
  // whole text, which also rules out fractions of a second or a time zone at the end.
  EXPECT_TRUE(
      std::regex_match(written["created"].get<std::string>(), std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")));
  EXPECT_EQ(read(file), core::dump_project_json(written));  // indent 4, ASCII, no final line break
  EXPECT_EQ(entries(f), std::vector<std::string>{"_container.json"});

  // A given key keeps its place among the defaults; the stored created is kept when passed.
  to_container(f, {{"tags", {"t"}}, {"created", "2020-01-02 03:04:05"}, {"name", "caf\xc3\xa9"}});
  // The extra key of the first save is gone: a save writes the given object completed with
  // defaults and does not merge in what the file held before.
  EXPECT_EQ(keys_of(file), (std::vector<std::string>{"created", "name", "type", "description", "tags", "metadata"}));
  EXPECT_EQ(read_json(file)["created"], "2020-01-02 03:04:05");
  // The UTF-8 bytes c3 a9 are the character U+00E9, so the file holds it as the six ASCII
  // characters of a JSON escape.
  EXPECT_NE(read(file).find("caf\\u00e9"), std::string::npos);
}

TEST_F(Create, ToResourceRefusals) {
  // A plain file and a path that does not exist get the same refusal, since neither is a
  // directory.
  const std::string file = write("file.txt", "");
  expect_message<DorvError>([&] { to_container(file); }, "Only directories can be made resources.");
  expect_message<DorvError>([&] { to_container(at("missing")); }, "Only directories can be made resources.");
  const std::string a = asset("a");
  expect_message<DorvError>([&] { to_container(a); }, "Resource is already of a different kind.");
  container("both");
  // The second object file makes the folder's kind ambiguous, which is reported with its own
  // message rather than as a different kind.
  write("both/_asset.json", "{}");
  expect_message<DorvError>([&] { to_container(at("both")); }, "More than one resource type found.");
  // A bad existing file stops a renaming save before anything is written.
  const std::string bad = folder("bad");
  write("bad/_container.json", "{oops");
  // The error is the JSON parser's own exception, not a DorvError. The rename choice matters here
  // because it is what the save has to settle before writing.
  EXPECT_THROW(to_container(bad, {{"name", "x"}}, FolderNameField::name), Json::exception);
  EXPECT_EQ(read(bad + "/_container.json"), "{oops");
}

TEST_F(Create, RenameRules) {
  // The steps below build on one another: each save starts from the folder the previous ones left,
  // so their order can not be changed freely.
  const std::string f = folder("p/f");
  // First made: no renaming.
  EXPECT_EQ(to_container(f, {{"name", "B"}}, FolderNameField::name), f);
  // Saved again: named after the name.
  const std::string b = to_container(f, {{"name", "B"}}, FolderNameField::name);
  // Only the last part of the path changes; the folder stays in its parent p.
  EXPECT_EQ(b, at("p/B"));
  EXPECT_TRUE(fs::is_regular_file(b + "/_container.json"));
  // Already so named: unchanged.
  EXPECT_EQ(to_container(b, {{"name", " B "}}, RenameChoice(true)), b);
  // Another folder wanting B gets B-1, and keeps B-1 on later saves.
  const std::string g = container("p/g");
  // The rename choice may also be given as the field's name in text. As p/B is taken, the new
  // folder gets the first free number.
  const std::string b1 = to_container(g, {{"name", "B"}}, "name");
  EXPECT_EQ(b1, at("p/B-1"));
  // Without this rule the folder B-1 would differ from its wanted name B at each save and could be
  // renamed again and again.
  EXPECT_EQ(to_container(b1, {{"name", "B"}}, "name"), b1);
  // After the type field.
  EXPECT_EQ(to_container(b1, {{"name", "B"}, {"type", "Run type"}}, FolderNameField::type), at("p/Run_type"));
  // An empty chosen field keeps the folder's name.
  EXPECT_EQ(to_container(at("p/Run_type"), {{"name", ""}, {"type", "  "}}, FolderNameField::type), at("p/Run_type"));
  // Here the name key is absent from the properties, and that too leaves the folder's name alone.
  EXPECT_EQ(to_container(at("p/Run_type"), {{"type", "t"}}, FolderNameField::name), at("p/Run_type"));
  // No renaming asked.
  EXPECT_EQ(to_container(at("p/Run_type"), {{"name", "Z"}}, false), at("p/Run_type"));
  // The folders were moved and not copied: f became B, and g went through B-1 to Run_type, with no
  // old name left over.
  EXPECT_EQ(entries(at("p")), (std::vector<std::string>{"B", "Run_type"}));
}

TEST_F(Create, AddResourceAndChild) {
  const std::string p = container("p");
  // The folder name is made from the given text with the space turned into an underscore, while
  // the name property is passed separately.
  const std::string child = add_child(p, "New child", {{"name", "New child"}});
  EXPECT_EQ(child, p + "/New_child");
  EXPECT_EQ(resource_type(child), Resource::container);
  // A second child of the same name does not fail or reuse the first folder; it gets the suffix
  // -1.
  EXPECT_EQ(add_resource(p, Resource::container, "New child"), p + "/New_child-1");
  EXPECT_EQ(read_json(p + "/New_child-1/_container.json")["name"], "");
  // A missing parent is an error and is not created on the way, as the next line confirms.
  EXPECT_THROW(add_child(at("missing"), "x"), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(at("missing")));
}

TEST_F(Create, AssetsWithEachMoveChoiceAndPathType) {
  const std::string root = container("p");
  const std::string source = write("outside/data.csv", "1,2");
  // One row for each way of placing the file. The move choice and the path type are given in
  // several forms, as enum members, as text and as a plain false.
  struct Case {
    const char* what;
    MoveChoice move;
    PathType type;
    // The expected "file" value. A moved or copied file is recorded by its bare name whatever path
    // type is asked for. A file left in place is recorded by that type: with root p, the sibling
    // folder outside is root:/../outside, and from p/a4 it takes two steps up.
    std::string stored;
    // Where data.csv must exist after the call: in the Asset's folder, and at its source. Moving
    // gives true and false, copying gives both, and leaving it in place gives false and true.
    bool in_folder, at_source;
  } cases[] = {
      {"move", MoveAssetFile::move, PathType::absolute, "data.csv", true, false},
      {"copy by name", "copy", PathType::root, "data.csv", true, true},
      {"false absolute", MoveAssetFile::false_, PathType::absolute, source, false, true},
      {"false root", false, PathType::root, "root:/../outside/data.csv", false, true},
      {"false relative", "false", PathType::relative, "../../outside/data.csv", false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets a folder of its own, so that no object file or data.csv from an earlier case
    // is in the way.
    const std::string folder_path = folder("p/a" + std::to_string(n++));
    // The first case moves the source away, so it is written anew before each call.
    write("outside/data.csv", "1,2");
    EXPECT_EQ(to_asset(folder_path, {{"file", source}, {"name", "data"}}, c.move, c.type, root), folder_path) << c.what;
    Json written = read_json(folder_path + "/_asset.json");
    EXPECT_EQ(written["file"], c.stored) << c.what;
    EXPECT_EQ(fs::exists(folder_path + "/data.csv"), c.in_folder) << c.what;
    EXPECT_EQ(fs::exists(source), c.at_source) << c.what;
  }
  // Without a file, nothing moves and the Asset records none.
  const std::string empty = folder("p/none");
  to_asset(empty, {{"file", ""}}, MoveAssetFile::false_);
  EXPECT_TRUE(read_json(empty + "/_asset.json")["file"].is_null());
  // The file key itself is required for an Asset: an object without it is a KeyError, and no
  // default is filled in.
  EXPECT_THROW(to_asset(folder("p/keyless"), Json::object()), core::KeyError);
}

TEST_F(Create, AddAssetCopiesOrRecords) {
  const std::string p = container("p");
  const std::string source = write("src/table.csv", "x");
  // The Asset's folder is named Table, while the data file keeps its own name table.csv inside it.
  const std::string copied = add_asset(p, "Table", {{"file", source}}, "copy");
  EXPECT_EQ(copied, p + "/Table");
  EXPECT_EQ(read(copied + "/table.csv"), "x");
  EXPECT_TRUE(fs::exists(source));
  EXPECT_EQ(read_json(copied + "/_asset.json")["file"], "table.csv");

  const std::string recorded = add_asset(p, std::nullopt, {{"file", source}}, false, PathType::relative);
  // With no name given, the call picks a folder name itself. The test can not know it in advance
  // and fixes only its length.
  EXPECT_EQ(file_name(recorded).size(), 36u);
  // The path is counted from the new Asset's folder: one step up to p, a second to the project,
  // then down into src.
  EXPECT_EQ(read_json(recorded + "/_asset.json")["file"], "../../src/table.csv");
  EXPECT_FALSE(fs::exists(recorded + "/table.csv"));

  // The Asset above records `source`, so the move takes a file of its own.
  const std::string free = write("src/free.csv", "y");
  // No move choice is passed, so this also fixes the default: the file is moved.
  const std::string moved = add_asset(p, "Moved", {{"file", free}});
  EXPECT_EQ(read(moved + "/free.csv"), "y");
  EXPECT_FALSE(fs::exists(free));
}

TEST_F(Create, NeverReplacesAnotherFileInTheAssetFolder) {
  const std::string a = folder("a");
  write("a/data.csv", "precious");
  const std::string source = write("new/data.csv", "incoming");
  // Both choices that would put a file into the folder meet the same obstacle, a different
  // data.csv already there. The first pass must change nothing, or the second would start from
  // another state.
  for (MoveChoice move : {MoveChoice(MoveAssetFile::move), MoveChoice(MoveAssetFile::copy)}) {
    try {
      to_asset(a, {{"file", source}}, move);
      FAIL();
    } catch (const DorvError& e) {
      // The message has to name both files, the incoming one and the one in its way, so that the
      // user can tell the two data.csv apart.
      EXPECT_NE(std::string(e.what()).find(source), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(a + "/data.csv"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(a + "/_asset.json"));  // nothing written
    EXPECT_EQ(read(a + "/data.csv"), "precious");
    EXPECT_EQ(read(source), "incoming");
  }
  // The refusal sits in the file step as well, so a direct call that does not go through to_asset
  // is stopped too.
  EXPECT_THROW(move_file_by_type(source, "data.csv", a, "", MoveAssetFile::move), DorvError);
  // The Asset's own file is saved again without complaint.
  to_asset(a, {{"file", "data.csv"}}, MoveAssetFile::move);
  // The same file given by its absolute path. Source and target are one file here, which must not
  // count as replacing another.
  to_asset(a, {{"file", a + "/data.csv"}}, MoveAssetFile::copy);
  EXPECT_EQ(read(a + "/data.csv"), "precious");
}

TEST_F(Create, MissingDataFileFailsBeforeTheAssetIsWritten) {
  const std::string a = folder("a");
  const std::string p = container("p");
  for (const MoveAssetFile how : {MoveAssetFile::move, MoveAssetFile::copy}) {
    try {
      to_asset(a, {{"file", at("nowhere.csv")}}, how);
      FAIL();
    } catch (const std::system_error& e) {
      // Comparing with std::errc matches by meaning, so the test does not depend on which error
      // category the code carries.
      EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    // The harder case, as add_asset makes the folder itself: a folder n made before the file was
    // checked would show in the listing below.
    EXPECT_THROW(add_asset(p, "n", {{"file", at("nowhere.csv")}}, how), std::system_error);
  }
  // No Asset recorded before its data file is there, and no folder made for one.
  EXPECT_EQ(entries(a), std::vector<std::string>{});
  EXPECT_EQ(entries(p), std::vector<std::string>{"_container.json"});
}

TEST_F(Create, MissingDataFileIsRefusedBeforeAnythingChanges) {
  const std::string a = folder("a");
  container("p");
  const std::string stored = asset("p/old", {{"name", "Old"}, {"file", "gone.csv"}});
  // The raw text is kept, so even a rewrite with equal values but another layout would be noticed.
  const std::string before = read(stored + "/_asset.json");
  const struct {
    const char* label;
    std::function<void()> call;
    // The path the error message must contain. A bare name is looked up in the Asset's own folder:
    // "nowhere.csv" for a becomes a + "/nowhere.csv".
    std::string missing;
  } cases[] = {
      {"make",
       [&] {
         to_asset(a, {{"file", at("nowhere.csv")}}, MoveAssetFile::move);
       },
       at("nowhere.csv")},
      {"copy",
       [&] {
         to_asset(a, {{"file", "nowhere.csv"}}, MoveAssetFile::copy);
       },
       a + "/nowhere.csv"},
      {"renaming save",
       [&] {
         // This save would also rename the folder to New. The missing file has to stop it before
         // the rename, or the Asset would end up moved but not saved.
         to_asset(stored, {{"name", "New"}, {"file", "gone.csv"}}, MoveAssetFile::move, PathType::relative, "",
                  FolderNameField::name);
       },
       stored + "/gone.csv"},
      {"add",
       [&] {
         add_asset(at("p"), "Added", {{"file", at("nowhere.csv")}}, MoveAssetFile::move);
       },
       at("nowhere.csv")},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // ADD_FAILURE lets the remaining cases run, where FAIL would leave the whole test at the
      // first one.
      ADD_FAILURE() << c.label;
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory) << c.label;
      EXPECT_NE(std::string(e.what()).find(c.missing), std::string::npos) << c.label << ": " << e.what();
    }
  }
  EXPECT_FALSE(fs::exists(a + "/_asset.json"));
  EXPECT_EQ(read(stored + "/_asset.json"), before);
  EXPECT_FALSE(fs::exists(at("p/New")));
  EXPECT_FALSE(fs::exists(at("p/Added")));
}

TEST_F(Create, KeysInTheGivenOrderWhenAsked) {
  const std::string f = container("f");
  const Json stored = Json::parse(R"({"name": "N", "file": "x", "creator": "me", "created": "2020-01-01 00:00:00"})");
  // With as_given the passed keys keep their order among themselves, and missing defaults are
  // fitted in. Here type, description, tags and metadata land between name and file, and created
  // stays last although it leads by default.
  to_container(f, stored, false, KeyOrder::as_given);
  EXPECT_EQ(keys_of(f + "/_container.json"), (std::vector<std::string>{"name", "type", "description", "tags",
                                                                       "metadata", "file", "creator", "created"}));
  // The reverse of the default order: tags stays before name. The missing created, type and
  // description go ahead of tags, and metadata goes to the end.
  to_container(f, {{"tags", {"t"}}, {"name", "N"}}, false, KeyOrder::as_given);
  EXPECT_EQ(keys_of(f + "/_container.json"),
            (std::vector<std::string>{"created", "type", "description", "tags", "name", "metadata"}));
}

TEST_F(Create, CopyKeepsTimesAndPermissionBits) {
  const std::string source = write("src/run.sh", "#!/bin/sh\n");
  // Bits that a newly created file would not normally get, so a copy that dropped them would show.
  fs::permissions(source, fs::perms::owner_all | fs::perms::group_read);
  // Two days back is far from the present, so the time of a fresh copy can not match it by chance.
  const auto old_time = fs::last_write_time(source) - std::chrono::hours(48);
  fs::last_write_time(source, old_time);
  const std::string a = folder("a");
  move_file_by_type(source, "run.sh", a, "", "copy");
  EXPECT_EQ(fs::last_write_time(a + "/run.sh"), old_time);
  EXPECT_EQ(fs::status(a + "/run.sh").permissions(), fs::perms::owner_all | fs::perms::group_read);
  // With false_ the call leaves the folder as it is, even when a target name is given.
  move_file_by_type(source, "moved.sh", a, "", MoveAssetFile::false_);
  EXPECT_FALSE(fs::exists(a + "/moved.sh"));
}

TEST_F(Create, RenamedAssetKeepsItsFileReachable) {
  const std::string root = container("p");
  const std::string a = folder("p/a");
  write("p/a/data.csv", "d");
  to_asset(a, {{"file", a + "/data.csv"}, {"name", "A"}}, MoveAssetFile::false_, PathType::absolute, root);
  // The file path passed in lies in the old folder, which is gone once the rename is done. The
  // stored absolute path therefore has to follow the folder to its new name.
  const std::string renamed = to_asset(a, {{"file", a + "/data.csv"}, {"name", "Renamed"}}, MoveAssetFile::false_,
                                       PathType::absolute, root, FolderNameField::name);
  EXPECT_EQ(renamed, at("p/Renamed"));
  EXPECT_EQ(read_json(renamed + "/_asset.json")["file"], renamed + "/data.csv");
  // The file already lies in the folder being saved, so the move choice leaves it there. It
  // travels with the renamed folder and is recorded by its bare name.
  const std::string again = to_asset(renamed, {{"file", renamed + "/data.csv"}, {"name", "Again"}}, MoveAssetFile::move,
                                     PathType::relative, root, FolderNameField::name);
  EXPECT_EQ(read_json(again + "/_asset.json")["file"], "data.csv");
  EXPECT_EQ(read(again + "/data.csv"), "d");
}

TEST(PrefixPathIfNeeded, LongPathsOnWindowsOnly) {
  // Three characters of drive and 252 letters make 255, the longest path left as it is; one more
  // makes 256 and brings the prefix. The system is an argument, so the Windows rule can be tested
  // anywhere.
  const std::string p255 = "C:\\" + std::string(252, 'a');
  EXPECT_EQ(prefix_path_if_needed(p255, core::Os::windows), p255);
  EXPECT_EQ(prefix_path_if_needed(p255 + "b", core::Os::windows), "\\\\?\\" + p255 + "b");
  EXPECT_EQ(prefix_path_if_needed("/" + std::string(300, 'a'), core::Os::posix), "/" + std::string(300, 'a'));
}

TEST(Choices, AcceptMembersNamesAndFalse) {
  EXPECT_EQ(MoveChoice("copy").member(), MoveAssetFile::copy);
  EXPECT_EQ(MoveChoice(false).member(), MoveAssetFile::false_);
  EXPECT_EQ(MoveChoice("").member(), MoveAssetFile::false_);
  EXPECT_EQ(MoveChoice().member(), MoveAssetFile::move);
  EXPECT_THROW(MoveChoice("teleport"), core::KeyError);
  // Only false has a meaning as a move choice. An unknown name is a KeyError, while true is a
  // ValueError.
  EXPECT_THROW(MoveChoice(true), core::ValueError);
  EXPECT_FALSE(RenameChoice(false).field());
  EXPECT_EQ(RenameChoice("type").property(), "type");
  EXPECT_EQ(RenameChoice("name").property(), "name");
  // For renaming, true is allowed and means the name field; false means no field at all.
  EXPECT_EQ(RenameChoice(true).property(), "name");
  EXPECT_EQ(RenameChoice(FolderNameField::type).property(), "type");
}

}  // namespace
}  // namespace dorv::controller
