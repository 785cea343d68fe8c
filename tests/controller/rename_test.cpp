// Renaming a folder with the stored paths that lead into it: what is found,
// what is written (only those values, in their own form), and a refused or
// failed rename that leaves the disk as it was.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "controller/dorv_error.hpp"
#include "controller/resource_ops.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
namespace fs = std::filesystem;

// Checks folder renames against real files in a temporary project. A test lays out the tree with
// `make`, adds what its case needs, calls the rename directly or through a form save, then reads
// the disk back. Refused and failed renames are judged by comparing two snapshots of the tree, so
// half-done work shows up as a difference. The failure test depends on file modes, which do not
// bind root, so a helper switches the effective user while the rename runs.
class Rename : public testing::TempProject {
 protected:
  // study/ with exp-a/ (scripts and the Asset ref/, whose file is `ref_file`)
  // and exp-b/ (clean.py and the Asset run1/ holding data.csv).
  void make(const std::string& ref_file) {
    container("study", {{"name", "Study"}});
    // The same script is stored here relative to study/ and in exp-a relative to exp-a/, so
    // renaming exp-b has to change both files whatever `ref_file` holds.
    write_json("study/_scripts.json", Json::array({{{"script", "exp-b/clean.py"}, {"priority", 1}, {"autorun", true}}}));
    container("study/exp-b", {{"name", "exp-b"}, {"metadata", {{"count", 3}}}});
    write("study/exp-b/clean.py", "print('clean')\n");
    asset("study/exp-b/run1", {{"name", "Run 1"}, {"file", "data.csv"}});
    write("study/exp-b/run1/data.csv", "a,b\n");
    container("study/exp-a", {{"name", "exp-a"}});
    // The second entry does not lead into exp-b; it shows that one element of a list can change
    // while its neighbour stays.
    write_json("study/exp-a/_scripts.json",
               Json::array({{{"script", "../exp-b/clean.py"}, {"priority", 2}, {"autorun", false}},
                            {{"script", "own.py"}, {"priority", 1}, {"autorun", true}}}));
    // ref/ lies two levels below study/, so "../../exp-b" reaches exp-b from here, while
    // "../elsewhere.csv" stays inside exp-a.
    asset("study/exp-a/ref", ref_object(ref_file));
  }
  // Also used to build the expected text after a rename. The keys are not in alphabetical order,
  // and the numbers include a fraction and an integer too large for 32 bits, so a rewrite that
  // sorts keys or converts numbers shows up.
  static Json ref_object(const std::string& file) {
    return {{"created", "2026-01-02 03:04:05"},
            {"name", "Ref"},
            {"file", file},
            {"metadata", {{"count", 3}, {"ratio", 0.5}, {"big", 12345678901234LL}}}};
  }
  // Every entry below the project with its content (files) or "/" (folders),
  // but the state folder, where the edit lock lies.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(at("study"))) {
      const std::string relative = entry.path().lexically_relative(at()).string();
      // `rfind` with position 0 matches at the start of the text alone, so this is a prefix test.
      if (relative.rfind("study/.dorv", 0) == 0) continue;
      out[relative] = entry.is_directory() ? "/" : read(entry.path().string());
    }
    return out;
  }
};

TEST_F(Rename, UpdatesStoredPathsOfEveryFormAndNothingElse) {
  struct Case {
    std::string stored;
    std::string updated;  // the same when the path does not lead into exp-b
  };
  const std::string root = at("study");
  // "root:/exp-bb/data.csv" begins with the same letters as the renamed folder but names another
  // one; a plain text replacement would wrongly turn it into "root:/exp-cb/data.csv". "ROOT:" has
  // to keep its capitals.
  const Case cases[] = {
      {"../../exp-b/run1/data.csv", "../../exp-c/run1/data.csv"},
      {"root:/exp-b/run1/data.csv", "root:/exp-c/run1/data.csv"},
      {"ROOT:/exp-b/run1", "ROOT:/exp-c/run1"},
      {root + "/exp-b/run1/data.csv", root + "/exp-c/run1/data.csv"},
      {"root:/exp-bb/data.csv", "root:/exp-bb/data.csv"},
      {"../elsewhere.csv", "../elsewhere.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The case before left study/exp-c behind, and a rename onto an existing folder is refused.
    fs::remove_all(at("study"));
    make(c.stored);
    const bool leads_in = c.stored != c.updated;

    const FolderRename plan = plan_folder_rename(at("study/exp-b"), "exp-c");
    EXPECT_EQ(plan.target, at("study/exp-c"));
    EXPECT_EQ(plan.root, root);
    // The vectors are compared in order, so this fixes the sequence of the files as well as the
    // set.
    std::vector<std::string> expected_files{at("study/_scripts.json"), at("study/exp-a/_scripts.json")};
    if (leads_in) expected_files.push_back(at("study/exp-a/ref/_asset.json"));
    EXPECT_EQ(plan.files(), expected_files);
    EXPECT_TRUE(fs::is_directory(at("study/exp-b")));  // planning writes nothing

    const std::string ref_before = read(at("study/exp-a/ref/_asset.json"));
    const FolderRename done = rename_folder_updating_paths(at("study/exp-b"), "exp-c");
    EXPECT_EQ(done.files(), expected_files);
    EXPECT_FALSE(fs::exists(at("study/exp-b")));
    EXPECT_EQ(read(at("study/exp-c/run1/data.csv")), "a,b\n");

    // Only the value changed: keys in their order, integers as integers.
    const std::string ref_after = read(at("study/exp-a/ref/_asset.json"));
    if (leads_in) {
      EXPECT_EQ(ref_after, core::dump_project_json(ref_object(c.updated)));
      // The comma matters: a count turned into 3.0 would not contain this text.
      EXPECT_NE(ref_after.find("\"count\": 3,"), std::string::npos) << ref_after;
    } else {
      EXPECT_EQ(ref_after, ref_before);  // not even written again
    }
    EXPECT_EQ(read_json(at("study/_scripts.json"))[0]["script"], "exp-c/clean.py");
    const Json scripts = read_json(at("study/exp-a/_scripts.json"));
    EXPECT_EQ(scripts, Json::array({{{"script", "../exp-c/clean.py"}, {"priority", 2}, {"autorun", false}},
                                    {{"script", "own.py"}, {"priority", 1}, {"autorun", true}}}));
    // Json equality treats 2 and 2.0 as equal, so the comparison above would miss a changed number
    // type.
    EXPECT_TRUE(scripts[0]["priority"].is_number_integer());
    // Paths inside the renamed folder from within it stay as they were.
    EXPECT_EQ(read_json(at("study/exp-c/run1/_asset.json"))["file"], "data.csv");
  }
}

TEST_F(Rename, TheRootFolderTakesItsAbsolutePathsAlongAndTheOwnObjectFileTheGivenKeys) {
  make("root:/exp-b/run1/data.csv");
  // Replaces the relative "data.csv" from `make` with an absolute path, the one form here that
  // goes stale when study/ itself is renamed.
  write_json("study/exp-b/run1/_asset.json", {{"name", "Run 1"}, {"file", at("study/exp-b/run1/data.csv")}});
  FolderRenameOptions options;
  options.own = {{"name", "study-2"}};
  const FolderRename done = rename_folder_updating_paths(at("study"), "study-2", options);
  EXPECT_EQ(done.target, at("study-2"));
  // The file is listed under its path from before the rename. The _container.json that receives
  // the `own` keys is not in the list, although it changes too.
  EXPECT_EQ(done.files(), std::vector<std::string>{at("study/exp-b/run1/_asset.json")});
  EXPECT_EQ(read_json(at("study-2/exp-b/run1/_asset.json"))["file"], at("study-2/exp-b/run1/data.csv"));
  EXPECT_EQ(read_json(at("study-2/exp-a/ref/_asset.json"))["file"], "root:/exp-b/run1/data.csv");
  EXPECT_EQ(read_json(at("study-2/_container.json")), Json({{"name", "study-2"}}));
}

// A project file that cannot be read is named, left as it is, and does not
// hold the rename back.
TEST_F(Rename, AnUnreadableFileIsNamedAndLeftAsItIs) {
  make("root:/exp-b/run1/data.csv");
  // The JSON breaks off inside a string, so it cannot be parsed, yet it holds the text
  // "root:/exp-b" that a blind replacement would alter.
  const std::string broken = write("study/exp-a/broken/_asset.json", R"({"name": "broken", "file": "root:/exp-b)");
  const FolderRename done = rename_folder_updating_paths(at("study/exp-b"), "exp-c");
  EXPECT_EQ(done.unreadable, std::vector<std::string>{broken});
  EXPECT_EQ(read(broken), R"({"name": "broken", "file": "root:/exp-b)");
  EXPECT_EQ(read_json(at("study/exp-a/ref/_asset.json"))["file"], "root:/exp-c/run1/data.csv");
}

TEST_F(Rename, RefusalsChangeNothing) {
  make("root:/exp-b/run1/data.csv");
  container("study/exp-c", {{"name", "exp-c"}});
  // Has neither _container.json nor _asset.json, for the last case below.
  fs::create_directories(at("study/plain"));
  const auto before = snapshot();
  const std::string b = at("study/exp-b");
  struct Case {
    std::string folder;
    std::string name;
    std::string message;
  };
  // The messages name the path the folder would have had, so an empty name gives study/ with its
  // closing slash.
  const Case cases[] = {
      {b, "", at("study/") + ": an empty name is no folder name."},
      {b, "..", at("study/..") + ": \"..\" is no folder name."},
      {b, "a/b", at("study/a/b") + ": a folder name can not hold '/'."},
      {b, " x", at("study/ x") + ": a folder name does not begin or end with white space."},
      {b, ".hidden", at("study/.hidden") +
                         ": a folder whose name begins with '.' (.hidden) is never loaded as part of the project."},
      {b, "_notes", at("study/_notes") + ": the name _notes is reserved for the project's own files."},
      {b, "exp-c", "Can not rename " + b + " to exp-c: " + at("study/exp-c") + " already exists."},
      {at("study/plain"), "other", at("study/plain") + " is not a Container or an Asset."},
  };
  for (const Case& c : cases) {
    testing::expect_message<DorvError>([&] { rename_folder_updating_paths(c.folder, c.name); }, c.message);
  }
  EXPECT_EQ(snapshot(), before);
}

// Root writes through any mode, so as root the project is handed to nobody,
// who then runs the rename; otherwise the modes alone refuse.
bool as_nobody(const std::string& top, const std::function<void()>& action) {
  if (::geteuid() != 0) {
    action();
    return true;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return false;
  ::chmod(top.c_str(), 0755);
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    // `lchown` changes a link itself, not what it points to.
    if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return false;
  }
  if (::lchown(top.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return false;
  // The group goes first: once the effective user is no longer root, the process may not change
  // its group to this one.
  if (::setegid(nobody->pw_gid) != 0 || ::seteuid(nobody->pw_uid) != 0) return false;
  action();
  // The reverse order, for the same reason. Going on as the wrong user would distort the tests
  // that follow, hence the abort.
  if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
  return true;
}

TEST_F(Rename, AFailedWriteUndoesTheRenameAndTheFilesWritten) {
  make("root:/exp-b/run1/data.csv");
  // The last file to change lies in a folder that cannot be written.
  asset("study/exp-z", {{"name", "Z"}, {"file", "../exp-b/run1/data.csv"}});
  const auto before = snapshot();
  // Makes sure the refused write comes last; otherwise no file would have been written before the
  // failure, and undoing written files would go untested.
  ASSERT_EQ(plan_folder_rename(at("study/exp-b"), "exp-c").files().back(), at("study/exp-z/_asset.json"));
  // Reading and entering stay allowed, so the rename can still find and read the file; what is
  // refused is creating entries in the folder.
  fs::permissions(at("study/exp-z"), fs::perms::owner_read | fs::perms::owner_exec);
  bool failed = false;
  const bool ran = as_nobody(at(), [&] {
    try {
      rename_folder_updating_paths(at("study/exp-b"), "exp-c");
    } catch (const core::OsError& error) {
      failed = true;
      EXPECT_NE(std::string(error.what()).find("Cannot write " + at("study/exp-z/_asset.json")), std::string::npos)
          << error.what();
    }
  });
  // Comes before the skip, which leaves the test at once, so the folder can be cleaned up in
  // either case.
  fs::permissions(at("study/exp-z"), fs::perms::owner_all);
  if (!ran) GTEST_SKIP() << "needs another user to refuse a write";
  EXPECT_TRUE(failed);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Rename, AFormSaveRenamesWithTheUpdatesInOneOperation) {
  make("root:/exp-b/run1/data.csv");
  const std::string b = at("study/exp-b");
  const Json filled = read_json(b + "/_container.json");
  Json form = {{"name", "Exp C"}, {"type", "run"}};
  // The folder name is derived from the form's name: the blank in "Exp C" becomes an underscore. A
  // name that matches the present folder, or a false last argument, gives no target.
  EXPECT_EQ(form_rename_target(b, Resource::container, form, filled, true), at("study/Exp_C"));
  EXPECT_EQ(form_rename_target(b, Resource::container, {{"name", "exp-b"}}, filled, true), std::nullopt);
  EXPECT_EQ(form_rename_target(b, Resource::container, form, filled, false), std::nullopt);

  SaveOptions options;
  options.rename_folder = true;
  options.update_stored_paths = true;
  EXPECT_EQ(save_form(b, Resource::container, form, filled, options), at("study/Exp_C"));
  const Json saved = read_json(at("study/Exp_C/_container.json"));
  EXPECT_EQ(saved["name"], "Exp C");
  EXPECT_EQ(saved["type"], "run");
  // The form holds no metadata, so the count has to survive from the stored file, still as an
  // integer.
  EXPECT_TRUE(saved["metadata"]["count"].is_number_integer());
  // Stored paths take the folder name Exp_C, not the name "Exp C" saved in the object file.
  EXPECT_EQ(read_json(at("study/exp-a/ref/_asset.json"))["file"], "root:/Exp_C/run1/data.csv");
  EXPECT_EQ(read_json(at("study/_scripts.json"))[0]["script"], "Exp_C/clean.py");
}

}  // namespace
}  // namespace dorv::controller
