/*
 * Drives the operations that write to a project on disk: updating and saving properties, excluding
 * a Container by renaming or trashing it, and duplicating one. update_resource and save_form merge
 * new values over the stored file and return the folder's path, which differs from the one passed
 * in when an option renames the folder, so callers must go on with the returned path. exclude_tree
 * with true uses the trash under XDG_DATA_HOME; tests that do so set this process-wide variable
 * and undo it in a local object's destructor.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

class Save : public testing::TempProject {};

TEST_F(Save, UpdateMergesOverStoredProperties) {
  const std::string c = container("p/c", {{"created", "2020-01-01 00:00:00"}, {"name", "C"}, {"custom", {1, 2}}});
  // Text is trimmed and repeated tags are dropped on the way to disk, while keys not passed in,
  // even unknown ones such as custom, stay as stored.
  EXPECT_EQ(update_resource(c, {{"description", "  about "}, {"tags", {"x", "x"}}}), c);
  Json written = read_json(c + "/_container.json");
  EXPECT_EQ(written["created"], "2020-01-01 00:00:00");
  EXPECT_EQ(written["custom"], (Json{1, 2}));
  EXPECT_EQ(written["description"], "about");
  EXPECT_EQ(written["tags"], Json{"x"});
  SaveOptions renaming;
  renaming.rename_folder = FolderNameField::name;
  // After this call the path in c no longer exists.
  EXPECT_EQ(update_resource(c, {{"name", "Renamed"}}, renaming), at("p/Renamed"));

  const std::string a = asset("p/a", {{"name", "a"}, {"file", "data.csv"}, {"creator", "me"}});
  write("p/a/data.csv", "1");
  update_resource(a, {{"type", "raw"}});
  written = read_json(a + "/_asset.json");
  EXPECT_EQ(written["creator"], "me");
  EXPECT_EQ(written["type"], "raw");
  EXPECT_EQ(written["file"], "data.csv");
  EXPECT_THROW(update_resource(folder("plain"), {{"x", 1}}), DorvError);
}

TEST_F(Save, FormSaveCarriesStoredKeysAndRenamesOnlyOnAChangedName) {
  // created, creator, creator_type and extra are missing from the form, so they survive only by
  // being carried over from what is stored.
  const Json stored = Json::parse(R"({"name": "Readings", "type": "raw", "description": "", "tags": [],
      "metadata": {}, "file": "r.csv", "creator": "field team", "creator_type": "user",
      "created": "2026-11-03 18:05:00", "extra": [1]})");
  const std::string a = asset("p/readings", stored);
  write("p/readings/r.csv", "1");
  SaveOptions options;
  options.rename_folder = FolderNameField::name;
  options.move_file = MoveAssetFile::false_;
  Json form = {{"name", "Readings"},         {"type", "raw"},  {"description", "new"}, {"tags", Json::array()},
               {"metadata", Json::object()}, {"file", "r.csv"}};
  EXPECT_EQ(save_form(a, Resource::asset, form, stored, options), a);  // same name: the folder stays
  Json expected = stored;
  expected["description"] = "new";
  // Compared as text rather than as JSON, so key order and layout count as well.
  EXPECT_EQ(read(a + "/_asset.json"), core::dump_project_json(expected));  // every key, in stored order

  form["name"] = "Day Readings";
  EXPECT_EQ(save_form(a, Resource::asset, form, stored, options), at("p/Day_Readings"));
  // By type: a changed name renames nothing; only the type does.
  const std::string c = container("p/site-north", {{"name", "Site North"}, {"type", "site"}});
  const Json filled = read_json(c + "/_container.json");
  options.rename_folder = FolderNameField::type;
  // The trailing space is trimmed before the type is compared with the filled-in one, so it counts
  // as unchanged, and the new name alone moves nothing.
  EXPECT_EQ(save_form(c, Resource::container, {{"name", "Elsewhere"}, {"type", "site "}}, filled, options), c);
  EXPECT_EQ(save_form(c, Resource::container, {{"type", "station"}}, filled, options), at("p/station"));
  // The last form had no name and filled still says Site North, so Elsewhere shows that values are
  // merged over the file on disk, not over filled.
  EXPECT_EQ(read_json(at("p/station/_container.json"))["name"], "Elsewhere");

  // A stored file that is no object is refused before anything is written.
  const std::string broken = container("p/broken");
  write("p/broken/_container.json", "[1]");
  EXPECT_THROW(save_form(broken, Resource::container, {{"name", "x"}}, Json::object()), core::TypeError);
  EXPECT_EQ(read(broken + "/_container.json"), "[1]");
}

TEST_F(Save, DispatchesOnTheKind) {
  const std::string c = container("c");
  EXPECT_FALSE(save_resource(c, Json{{{"script", "s.py"}}}, Resource::script));
  // The missing priority and autorun are filled in with 0 and true.
  EXPECT_EQ(read_json(c + "/_scripts.json"), (Json{{{"script", "s.py"}, {"priority", 0}, {"autorun", true}}}));
  // Longer than the new text, so an overwrite that did not shorten the file would leave a tail.
  const std::string note = write("c/_notes/n.md", "old text that is longer");
  EXPECT_FALSE(save_resource(note, {{"content", "new"}}, Resource::note));
  EXPECT_EQ(read(note), "new");
  for (Resource kind : {Resource::standard_resource, Resource::notes}) {
    try {
      save_resource(c, Json::object(), kind);
      FAIL();
    } catch (const core::ValueError& e) {
      EXPECT_STREQ(e.what(), "Invalid resource type.");
    }
  }
}

TEST_F(Save, ExcludeRenamesOrTrashes) {
  const std::string x = container("p/X");
  container("p/X/child");
  exclude_tree(x);
  EXPECT_FALSE(fs::exists(x));
  // Both the folder and its resource file are renamed. Without a _container.json the folder has no
  // resource type any more, while the child inside keeps its file.
  EXPECT_TRUE(fs::is_regular_file(at("p/X-removed/_container-removed.json")));
  EXPECT_FALSE(resource_type(at("p/X-removed")));
  EXPECT_TRUE(fs::exists(at("p/X-removed/child/_container.json")));
  // Excluded again under the same name: a numbered folder, never inside the old one.
  container("p/X");
  exclude_tree(x);
  EXPECT_TRUE(fs::is_regular_file(at("p/X-removed-1/_container-removed.json")));
  EXPECT_FALSE(fs::exists(at("p/X-removed/X")));

  const std::string a = asset("p/a");
  try {
    exclude_tree(a);
    FAIL();
  } catch (const DorvError& e) {
    EXPECT_EQ(std::string(e.what()), a + " is not a Container.");
  }
}

TEST_F(Save, ExcludeNeverOverwritesAndStaysInsideTheProject) {
  container("p");
  // A folder that already holds an excluded file (moved back in by hand) keeps it.
  const std::string x = container("p/X");
  write("p/X/_container-removed.json", "earlier");
  write("p/X/_container-removed-1.json", "earlier still");
  exclude_tree(x);
  EXPECT_EQ(read(at("p/X-removed/_container-removed.json")), "earlier");
  EXPECT_EQ(read(at("p/X-removed/_container-removed-1.json")), "earlier still");
  // -removed and -removed-1 are taken, so the file just excluded gets -removed-2, recognisable by
  // the empty name that container() wrote.
  EXPECT_EQ(read_json(at("p/X-removed/_container-removed-2.json")), Json({{"name", ""}}));

  // A link in this project to another project's Container: refused, naming the link.
  const std::string theirs = container("q/c");
  container("q");
  fs::create_directory_symlink(theirs, at("p/link"));
  // Both ways of excluding must refuse the link, and leave the link and its target in place.
  for (const bool trash : {false, true}) {
    try {
      exclude_tree(at("p/link"), trash);
      ADD_FAILURE() << "no error";
    } catch (const DorvError& e) {
      EXPECT_EQ(std::string(e.what()), at("p/link") + " is a symbolic link to " + theirs + ", outside the project " +
                                           at("p") + ": only the project's own folders are excluded.");
    }
  }
  EXPECT_TRUE(fs::exists(theirs + "/_container.json"));
  EXPECT_TRUE(fs::is_symlink(at("p/link")));
  // A link to a Container of the same project is the project's own.
  container("p/inner");
  fs::create_directory_symlink(at("p/inner"), at("p/inner-link"));
  EXPECT_NO_THROW(exclude_tree(at("p/inner-link")));
}

TEST_F(Save, ExcludeToTheTrash) {
  // The trash and the working folder live in this test's folder.
  struct Restore {
    // Read before the test changes directory; the destructor then restores it on the way out, even
    // after a fatal assertion or an exception.
    fs::path working = fs::current_path();
    ~Restore() {
      ::unsetenv("XDG_DATA_HOME");
      fs::current_path(working);
    }
  } restore;
  fs::current_path(folder("cwd"));
  const std::string share = folder("home/share");
  ::setenv("XDG_DATA_HOME", share.c_str(), 1);
  const std::string doomed = container("p/doomed");
  exclude_tree(doomed, true);
  EXPECT_FALSE(fs::exists(doomed));
  EXPECT_TRUE(fs::exists(share + "/Trash/files/doomed/_container.json"));

  // No trash to be had: refused, and the folder stays where it was.
  const std::string file = write("home/file", "");
  ::setenv("XDG_DATA_HOME", (file + "/share").c_str(), 1);
  const std::string kept = container("p/kept");
  try {
    exclude_tree(kept, true);
    ADD_FAILURE() << "no error";
  } catch (const DorvError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not move " + kept + " to the trash.");
  }
  EXPECT_TRUE(fs::exists(kept + "/_container.json"));
  // A fallback to a path relative to the working folder would show up here.
  EXPECT_FALSE(fs::exists(at("cwd/files/kept")));
}

// As a file manager reads a trash record's Path=: every %XX is the byte XX.
std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text; a % without two hex digits is copied as it is. Decoded
    // bytes are not scanned again: %2541 gives %41, not A. The casts are needed because isxdigit
    // is undefined for negative char values.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A file manager restores a trashed folder to the record's Path=, percent-decoded.
TEST_F(Save, TrashRecordsRestoreToTheExactPath) {
  struct Restore {
    ~Restore() { ::unsetenv("XDG_DATA_HOME"); }
  } restore;
  const std::string share = folder("home/share");
  ::setenv("XDG_DATA_HOME", share.c_str(), 1);
  container("p");
  // The first name looks encoded already, so its own % must be escaped in the record. The second
  // holds a line break, which would split the Path= line if written raw. The third repeats the
  // first, so two trashed folders need separate entries with the same path.
  for (const std::string name : {"pct%41 sp", "line\nbreak", "pct%41 sp"}) {
    const std::string doomed = container("p/" + name);
    exclude_tree(doomed, true);
    EXPECT_FALSE(fs::exists(doomed));
  }
  std::vector<std::string> restored;
  for (const auto& entry : fs::directory_iterator(share + "/Trash/info")) {
    std::ifstream in(entry.path());
    std::string line, path;
    std::getline(in, line);
    EXPECT_EQ(line, "[Trash Info]");
    while (std::getline(in, line)) {
      if (line.rfind("Path=", 0) == 0) path = percent_decoded(line.substr(5));
    }
    restored.push_back(path);
    // The record and the trashed folder share a name apart from the record's extension, which is
    // how the two are paired.
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(fs::exists(share + "/Trash/files/" + stem + "/_container.json")) << stem;
  }
  std::sort(restored.begin(), restored.end());
  EXPECT_EQ(restored, (std::vector<std::string>{at("p/line\nbreak"), at("p/pct%41 sp"), at("p/pct%41 sp")}));
}

TEST_F(Save, DuplicateCopiesWithoutAssets) {
  const std::string run = container("p/run", {{"created", "2020-01-01 00:00:00"}, {"name", "Run 1"}, {"k", 1}});
  asset("p/run/a1");
  asset("p/run/a2");
  container("p/run/child");
  asset("p/run/child/deep");
  write("p/run/loose.csv", "1");
  write("p/run/_notes/n.md", "note");
  write_json("p/run/_scripts.json", Json::array({{{"script", "s.py"}, {"priority", 0}, {"autorun", true}}}));
  // Moved five hours back, so a copy stamped with the current time could not pass by chance.
  const auto old_time = fs::last_write_time(run + "/loose.csv") - std::chrono::hours(5);
  fs::last_write_time(run + "/loose.csv", old_time);

  const std::string copy = duplicate_tree(run);
  // The copy's folder is named after the stored name with (copy) added, spaces as underscores, not
  // after the folder run.
  EXPECT_EQ(copy, at("p/Run_1_(copy)"));
  Json written = read_json(copy + "/_container.json");
  EXPECT_EQ(written["name"], "Run 1 (copy)");
  EXPECT_EQ(written["created"], "2020-01-01 00:00:00");
  EXPECT_EQ(written["k"], 1);
  EXPECT_FALSE(fs::exists(copy + "/a1"));
  EXPECT_FALSE(fs::exists(copy + "/a2"));
  EXPECT_FALSE(fs::exists(copy + "/child/deep"));
  EXPECT_TRUE(fs::exists(copy + "/child/_container.json"));
  EXPECT_EQ(fs::last_write_time(copy + "/loose.csv"), old_time);
  EXPECT_EQ(read(copy + "/_notes/n.md"), "note");
  EXPECT_TRUE(fs::exists(copy + "/_scripts.json"));
  EXPECT_TRUE(fs::exists(run + "/a1/_asset.json"));  // the original is untouched

  // false keeps the Assets. The name is worked out from the original again, so it meets the first
  // copy's folder and gets -1.
  EXPECT_EQ(duplicate_tree(run, false), at("p/Run_1_(copy)-1"));
  EXPECT_TRUE(fs::exists(at("p/Run_1_(copy)-1/a1/_asset.json")));
}

}  // namespace
}  // namespace dorv::controller
