// Object files: read as every project file is, written atomically.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "format/object_file.hpp"
#include "support/temp_folder.hpp"

namespace dorv::format {
namespace {

namespace fs = std::filesystem;

// The message of what `read` throws; empty when it throws nothing.
template <typename Error>
std::string message_of(const fs::path& file) {
  try {
    read_object_file(file);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(ObjectFile, ReadRefusalsNameTheFile) {
  test::TempFolder folder;
  const fs::path list = folder.write("list/_asset.json", "[1]");
  EXPECT_EQ(message_of<core::TypeError>(list), "The object file " + list.string() + " must hold a JSON map");
  const fs::path bad = folder.write("bad/_asset.json", "{oops");
  EXPECT_NE(message_of<core::Json::parse_error>(bad).find(bad.string()), std::string::npos);
  // Nesting past the limit is refused before parsing, for the desktop as for scripts.
  const fs::path deep = folder.write("deep/_container.json", "{\"a\":" + std::string(core::max_json_depth + 1, '[') +
                                                                 std::string(core::max_json_depth + 1, ']') + "}");
  EXPECT_NE(message_of<core::Json::parse_error>(deep).find("nesting deeper than"), std::string::npos);
  fs::create_directories(folder.path() / "dir" / "_asset.json");
  EXPECT_EQ(message_of<core::DorvError>(folder.path() / "dir" / "_asset.json"),
            "Not a regular file: " + (folder.path() / "dir" / "_asset.json").string());
}

TEST(ObjectFile, WritesInTheProjectLayoutAndReadsBack) {
  test::TempFolder folder;
  const core::Json content = {{"name", "caf\xc3\xa9"}, {"metadata", {{"b", 1}, {"a", 2}}}};
  write_project_json(object_file_path(folder.path(), Kind::container), content);
  const fs::path file = folder.path() / "_container.json";
  EXPECT_EQ(read_object_file(file), content);
  EXPECT_EQ(core::read_file(file), core::dump_project_json(content));
  write_object_text(folder.path(), Kind::asset, "{}");
  EXPECT_EQ(core::read_file(folder.path() / "_asset.json"), "{}");
  // Only the two files: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace dorv::format
