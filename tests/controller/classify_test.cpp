/*
 * Exercises how paths are sorted into resource kinds, and the calls that build on that:
 * availability, ids, marker file paths and loading. The fixture tests lay out real files in a
 * temporary project, because the kind depends on which marker files and folders exist on disk.
 * Refusals are compared by exception type and exact message text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "controller/dorv_error.hpp"
#include "controller/resource_ops.hpp"
#include "controller/values/json_error.hpp"
#include "core/errors.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
using testing::expect_message;

class Classify : public testing::TempProject {};

TEST_F(Classify, KindsOfPaths) {
  const std::string c = container("c");
  const std::string a = asset("c/a");
  const std::string note = write("c/_notes/n.md", "x");
  const std::string asset_note = write("c/a/_notes/m.txt", "y");
  const std::string data = write("c/a/data.csv", "1");
  struct Case {
    std::string path;
    // An empty optional is the expected answer for a path that is no resource: a data file, a
    // plain folder, a missing path, and also the marker file _container.json itself.
    std::optional<Resource> kind;
  } cases[] = {
      {c, Resource::container},        {a, Resource::asset},          {at("c/_notes"), Resource::notes},
      {note, Resource::note},          {asset_note, Resource::note},  {data, std::nullopt},
      {folder("plain"), std::nullopt}, {at("missing"), std::nullopt}, {c + "/_container.json", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(resource_type(k.path), k.kind) << k.path;

  // Two marker files in one folder make its kind ambiguous, which raises an error instead of
  // letting one kind win.
  container("both");
  write("both/_asset.json", "{}");
  expect_message<DorvError>([&] { resource_type(at("both")); }, "More than one resource type found.");
  // A folder counts as notes by its name and place, so a single marker file inside it is already a
  // second match.
  write_json("c/_notes/_container.json", Json::object());
  expect_message<DorvError>([&] { resource_type(at("c/_notes")); }, "More than one resource type found.");
}

TEST_F(Classify, AvailabilityIdsAndFiles) {
  const std::string c = container("c");
  const std::string note = write("c/_notes/n.md", "x");
  const std::string plain = folder("plain");
  EXPECT_TRUE(is_available_resource_path(plain));
  expect_message<DorvError>([&] { is_available_resource_path(note); }, note + " is not a directory.");
  expect_message<DorvError>([&] { is_available_resource_path(c); }, c + " is already a Container");
  expect_message<DorvError>([&] { is_available_resource_path(at("c/_notes")); },
                            at("c/_notes") + " is already a Notes");

  // The notes folder and _scripts.json belong to the folder around them, so their id is that
  // folder's path. A single note is its own id.
  EXPECT_EQ(resource_id(at("c/_notes")), c);
  EXPECT_EQ(resource_id(c + "/_scripts.json"), c);
  EXPECT_EQ(resource_id(note), note);
  EXPECT_EQ(resource_id(c), c);
  expect_message<DorvError>([&] { resource_id(plain); }, "Path is not a resource.");

  EXPECT_EQ(resource_file_path(c), c + "/_container.json");
  EXPECT_EQ(resource_file_path(at("c/_notes")), at("c/_notes"));
  EXPECT_EQ(resource_file_path(note), note);
  // Unlike resource_id, which throws for a plain folder, this answers with an empty optional.
  EXPECT_FALSE(resource_file_path(plain));

  // Trailing slashes are dropped before the file name is joined. A path that already ends in the
  // wanted marker file comes back as it is, while another kind's marker file is refused.
  EXPECT_EQ(path_of_resource(c + "//", Resource::script), c + "/_scripts.json");
  EXPECT_EQ(path_of_resource(c + "/_asset.json", Resource::asset), c + "/_asset.json");
  expect_message<core::ValueError>([&] { path_of_resource(c + "/_container.json", Resource::asset); },
                                   "Path already resource of different type.");
  EXPECT_EQ(resource_file_id(Resource::script), "_scripts.json");
  EXPECT_EQ(resource_file_id(Resource::standard_resource), "_standard_resource.json");
}

// Leading dots are part of the name, not the start of an extension: "..env" stays whole, while
// ".config.json" loses just ".json".
TEST(DefaultNameFromFile, DropsTheLastExtension) {
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {
      {"/p/data.csv", "data"}, {"run.tar.gz", "run.tar"}, {".env", ".env"},
      {"/p/..env", "..env"},   {"README", "README"},      {"/p/.config.json", ".config"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_name_from_file(c.file), c.name) << c.file;
}

TEST_F(Classify, ReadingFilesAndTheirErrors) {
  const std::string c = container("c", {{"name", "C"}});
  EXPECT_EQ(load_resource(c)["name"], "C");
  EXPECT_EQ(load_resource(c + "/_container.json")["name"], "C");
  // The path is relative and no parent is given, so the call fails before it can read the file.
  expect_message<std::runtime_error>([&] { parse_resource_file("c/_container.json"); },
                                     "Path calculation requires parent path.");
  expect_message<DorvError>([&] { load_resource(folder("plain")); }, "Path is not a resource.");
  try {
    // No _scripts.json exists yet, so the system's own error code must come through. The broken
    // text written further down gives a JsonError instead.
    load_scripts(c);
    FAIL();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
  write("c/_scripts.json", "[1,");
  try {
    load_scripts(c);
    FAIL();
  } catch (const JsonError& e) {
    // rfind with position 0 matches at the start alone, so this is a prefix test: the message must
    // open with the file's path in brackets.
    EXPECT_EQ(std::string(e.what()).rfind("[" + c + "/_scripts.json] ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace dorv::controller
