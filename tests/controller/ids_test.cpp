/*
 * Covers how a resource's name becomes a folder path and how its properties are cleaned before
 * use. A name is turned into one folder name that fits the operating system, then joined to the
 * parent and given a numeric suffix if taken. Without a usable name, the name property and then a
 * generated UUID take its place.
 */
#include <gtest/gtest.h>

#include <string>

#include "controller/paths.hpp"
#include "controller/resource_ops.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
using core::Os;

class Ids : public testing::TempProject {};

TEST_F(Ids, UniqueNamesFromNamePropertiesOrUuid) {
  folder("p/My_Exp");
  folder("p/My_Exp-1");
  const std::string parent = at("p");
  // Runs of spaces become one underscore and the ends are trimmed. My_Exp and My_Exp-1 exist, so
  // the first free name is My_Exp-2.
  EXPECT_EQ(get_id(parent, "  My  Exp \t"), parent + "/My_Exp-2");
  // The last argument switches off the search for a free name, so an existing path is returned.
  EXPECT_EQ(get_id(parent, "My Exp", Json::object(), false), parent + "/My_Exp");
  EXPECT_EQ(get_id(parent, std::nullopt, {{"name", "From props"}}), parent + "/From_props");
  // A blank name falls back like a missing one.
  EXPECT_EQ(get_id(parent, "   ", {{"name", "x"}}), parent + "/x");
  const std::string drawn = file_name(get_id(parent, std::nullopt, {{"name", ""}}));
  EXPECT_EQ(drawn.size(), 36u);
  EXPECT_EQ(drawn[14], '4');  // version 4
  write("p/file", "");
  // A regular file blocks a name just as a folder does.
  EXPECT_EQ(get_next_id(at("p/file")), at("p/file-1"));
  EXPECT_EQ(get_next_id(at("p/free")), at("p/free"));
}

TEST(FolderName, NeverNestsEscapesOrHides) {
  struct Case {
    const char* name;
    // Passed for each case, so the Windows rules are tested on other systems too: "a:b" stays as
    // it is on POSIX, while ":" is replaced on Windows.
    Os os;
    const char* folder;
  } cases[] = {
      {"a/b", Os::posix, "a_b"},
      {"../up", Os::posix, "_.._up"},
      {".hidden", Os::posix, "_.hidden"},
      {" .x", Os::posix, "_.x"},
      {"...", Os::posix, "_..."},
      {"", Os::posix, "_"},
      {"_notes", Os::posix, "__notes"},
      {"_Container.JSON", Os::windows, "__Container.JSON"},
      {"_scripts.json", Os::posix, "__scripts.json"},
      {"..", Os::posix, "__"},
      {".", Os::posix, "_"},
      {"a:b", Os::posix, "a:b"},
      {"a\\b:c*?", Os::windows, "a_b_c__"},
      {"<x>|\"y\"", Os::windows, "_x___y_"},
      {"name.", Os::windows, "name_"},
      {"CON", Os::windows, "_CON"},
      {"lpt1.txt", Os::windows, "_lpt1.txt"},
      {"  Run   1 (copy) ", Os::posix, "Run_1_(copy)"},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_name(c.name, c.os), c.folder) << c.name;
  const std::string parent = "/p";
  // Each slash becomes an underscore, and another is put before the leading dot, so the result is
  // one folder directly under the parent.
  EXPECT_EQ(get_id(parent, "../../etc", Json::object(), false), "/p/_.._.._etc");
}

TEST(SanitizeProperties, TrimsTextsAndDeduplicatesTags) {
  // Nested objects are cleaned like the top level, tags included, but the texts inside an ordinary
  // list keep their spaces.
  Json in = {{"name", "  A "},
             {"tags", {"x", "y", "x"}},
             {"metadata", {{"note", " inner "}, {"tags", {1, 1}}, {"list", {" kept "}}}},
             {"n", 3}};
  Json out = sanitize_properties(in);
  EXPECT_EQ(out, (Json{{"name", "A"},
                       {"tags", {"x", "y"}},
                       {"metadata", {{"note", "inner"}, {"tags", {1}}, {"list", {" kept "}}}},
                       {"n", 3}}));
  EXPECT_EQ(in["name"], "  A ");  // a copy
}

}  // namespace
}  // namespace dorv::controller
