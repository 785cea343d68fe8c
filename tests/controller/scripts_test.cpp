/*
 * Exercises the functions that turn loose script entries into a canonical script, priority and
 * autorun object, drop repeats, store the list in a folder's `_scripts.json` and intersect the
 * lists of several folders. The conversions are checked on literals. The functions that write run
 * in a temporary project and are judged by reading the file back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controller/resource_ops.hpp"
#include "core/json.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
namespace fs = std::filesystem;

class Scripts : public testing::TempProject {};

// The defaults match what the canonical form fills in, so an expected value names just the fields
// under test.
Json association(const std::string& script, Json priority = 0, bool autorun = true) {
  return Json{{"script", script}, {"priority", std::move(priority)}, {"autorun", autorun}};
}

TEST(ToAssociation, CanonicalFormAndPathConversion) {
  // With a missing or empty script there is no association at all.
  EXPECT_FALSE(to_association({{"priority", 1}}));
  EXPECT_FALSE(to_association({{"script", ""}}));
  EXPECT_EQ(to_association({{"autorun", false}, {"extra", 1}, {"script", "s.py"}}), association("s.py", 0, false));
  // The second argument is the container the path is made relative to: `/p/c/s.py` becomes `s.py`,
  // and `path_type` is dropped from the result.
  EXPECT_EQ(to_association({{"script", "/p/c/s.py"}, {"priority", 3}, {"path_type", "relative"}}, "/p/c"),
            association("s.py", 3));
  // The root form also needs the project root: `s.py` in `/p/c` is `/p/c/s.py`, and under `/p`
  // that is `root:/c/s.py`.
  EXPECT_EQ(to_association({{"script", "s.py"}, {"path_type", "root"}}, "/p/c", "/p"), association("root:/c/s.py"));
  EXPECT_THROW(to_association({{"script", "s.py"}, {"path_type", "root"}}, "/p/c"), std::runtime_error);
}

TEST(UniqueAssociations, LastWinsFromTheEndOrFirstWinsInOrder) {
  // The null entry is skipped. Walking back from the end meets `a` with priority 2, then `b`, then
  // the older `a`, which is dropped.
  Json list = {association("a"), nullptr, association("b"), association("a", 2)};
  EXPECT_EQ(unique_associations(list), (Json{association("a", 2), association("b")}));
  EXPECT_EQ(unique_associations(list, false), (Json{association("a"), association("b")}));
}

TEST_F(Scripts, SetAddAndRemove) {
  const std::string c = container("p/c");
  const std::string file = c + "/_scripts.json";
  // The repeated `a` keeps its first place but takes its last priority; the entry without a script
  // is left out.
  set_scripts(c, {{{"script", "a"}}, {{"script", "b"}}, {{"script", "a"}, {"priority", 2}}, {{"priority", 9}}});
  EXPECT_EQ(read_json(file), (Json{association("a", 2), association("b")}));
  EXPECT_EQ(read(file), core::dump_project_json(read_json(file)));

  const std::string fresh = container("p/fresh");
  add_scripts(fresh, {{{"script", "x.py"}}});
  EXPECT_EQ(read_json(fresh + "/_scripts.json"), (Json{association("x.py")}));

  add_scripts(c, {{{"script", "b"}, {"priority", 5}}, {{"script", "n"}}});
  // In place and in the order listed: the file is never turned around.
  EXPECT_EQ(read_json(file), (Json{association("a", 2), association("b", 5), association("n")}));
  set_scripts(c, {{{"script", "z"}}, {{"script", "y"}}, {{"script", "x"}}});
  EXPECT_EQ(read_json(file), (Json{association("z"), association("y"), association("x")}));
  set_scripts(c, read_json(file));
  EXPECT_EQ(read_json(file), (Json{association("z"), association("y"), association("x")}));

  // A root-form path removes the stored association that points at the same file.
  write_json("p/c/_scripts.json", Json{association("tools/s.py"), association("/abs/t.py"), association("keep.py")});
  // Takes the file's path as well as a folder's, and `/abs/x/../t.py` matches once normalised to
  // `/abs/t.py`.
  remove_scripts(file, {"root:/c/tools/s.py", "/abs/x/../t.py"}, at("p"));
  EXPECT_EQ(read_json(file), (Json{association("keep.py")}));
  remove_scripts(folder("plain"), {"x"});
  EXPECT_FALSE(fs::exists(at("plain/_scripts.json")));
}

TEST(CommonAssociations, ComparesAbsoluteScripts) {
  Json first = {association("root:/s.py", 1), association("/p/t.py")};
  Json second = {association("root:/s.py", 2), association("../t.py", 0)};
  // With `true` a differing priority is ignored and the first list's entry is kept; without it, 1
  // against 2 rules out `s.py`.
  EXPECT_EQ(common_associations({{first, "/p/a"}, {second, "/p/b"}}, "/p", true),
            (Json{association("/p/s.py", 1), association("/p/t.py")}));
  EXPECT_EQ(common_associations({{first, "/p/a"}, {second, "/p/b"}}, "/p"), (Json{association("/p/t.py")}));
  EXPECT_EQ(common_associations({{first, ""}}, "/p"), first);  // one list: unchanged
  EXPECT_EQ(common_associations({}, "/p"), Json::array());
  EXPECT_EQ(common_associations({{first, "/p/a"}, {Json::array(), "/p/b"}}, "/p"), Json::array());
  // Repeats count only as often as every list repeats them.
  Json twice = {association("/x.py"), association("/x.py")};
  Json once = {association("/x.py")};
  EXPECT_EQ(common_associations({{twice, "/"}, {once, "/"}}, "/"), (Json{association("/x.py")}));
  EXPECT_EQ(common_associations({{twice, "/"}, {twice, "/"}}, "/"), twice);
}

}  // namespace
}  // namespace dorv::controller
