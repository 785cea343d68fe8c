// Notes as the loader gives them to scripts.
#include <gtest/gtest.h>

#include <ctime>

#include "core/errors.hpp"
#include "core/json.hpp"
#include "project_fixture.hpp"
#include "store/local.hpp"

namespace dorv::store {
namespace {

using testing::ProjectFolder;
namespace fs = std::filesystem;

std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

TEST(Notes, ReadFromTheNotesFolder) {
  ProjectFolder project;
  project.container("");
  project.write("_notes/results.txt", "line 1\r\nline 2");
  project.write("_notes/a.b.md", "x");
  project.write("_notes/binary.dat", "\xff\xfe");
  fs::create_directories(project.path() / "_notes" / "folder.txt");
  fs::create_directory_symlink(project.path() / "missing", project.path() / "_notes" / "dangling");
  const auto modified = local_time(2021, 3, 4, 15, 6, 7) + std::chrono::microseconds(250);
  fs::last_write_time(project.path() / "_notes" / "a.b.md", std::chrono::file_clock::from_sys(modified));

  const Json notes = LocalDB(project.str()).root_container()->at("notes");
  ASSERT_EQ(notes.size(), 3u);  // the folder and the dangling link are skipped
  std::map<std::string, Json> by_title;
  for (const Json& note : notes) {
    EXPECT_EQ(note.size(), 3u);
    EXPECT_EQ(note.begin().key(), "title");
    by_title[note["title"]] = note;
  }
  EXPECT_EQ(by_title.at("results")["content"], "line 1\nline 2");
  EXPECT_EQ(by_title.at("a.b")["content"], "x");
  EXPECT_EQ(by_title.at("a.b")["created"], "2021-03-04 15:06:07.000250");
  EXPECT_EQ(by_title.at("binary")["content"], nullptr);
}

// A note too large to read does not stop the load: it reads as one that is
// not text. Object files and script lists that large stay errors.
TEST(Notes, ALargeNoteReadsAsNullWhileLargeObjectFilesStayErrors) {
  ProjectFolder project;
  project.container("");
  project.write("_notes/small.txt", "x");
  project.write("_notes/huge.txt", "");
  fs::resize_file(project.path() / "_notes" / "huge.txt", core::max_project_file_size + 1);  // sparse
  const Json notes = LocalDB(project.str()).root_container()->at("notes");
  ASSERT_EQ(notes.size(), 2u);
  for (const Json& note : notes) EXPECT_EQ(note["content"], note["title"] == "huge" ? Json(nullptr) : Json("x"));

  for (const char* file : {"_container.json", "_scripts.json"}) {
    ProjectFolder large;
    large.container("");
    if (std::string(file) == "_scripts.json") large.write(file, "[]");
    fs::resize_file(large.path() / file, core::max_project_file_size + 1);
    EXPECT_THROW(LocalDB(large.str()), core::DorvError) << file;
  }
}

// The notes folder is listed once while its notes are read; an object file
// put in it by hand still makes it a resource, as any other folder.
TEST(Notes, ANotesFolderHoldingAnObjectFileIsStillLoaded) {
  for (const char* object_file : {"", "_container.json", "_asset.json"}) {
    ProjectFolder project;
    project.container("");
    project.write("_notes/n.txt", "hello");
    if (*object_file) project.write(std::string("_notes/") + object_file, "{}");
    const LocalDB db(project.str());
    const auto root = db.root_container();
    const std::size_t resources = root->at("children").size() + root->at("assets").size();
    EXPECT_EQ(resources, *object_file ? 1u : 0u) << object_file;
    EXPECT_EQ(root->at("notes").size(), *object_file ? 2u : 1u) << object_file;
  }
}

TEST(Notes, AssetsHaveNotesToo) {
  ProjectFolder project;
  project.container("");
  project.asset("a", {{"file", "x"}});
  project.write("a/_notes/n.txt", "hello");
  EXPECT_EQ(LocalDB(project.str()).assets().objects().at(0)->at("notes").at(0)["content"], "hello");
}

}  // namespace
}  // namespace dorv::store
