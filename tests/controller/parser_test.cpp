/*
 * Checks how Dorv folders on disk become Container and Asset objects and how these follow later
 * changes. A test lays out files through the TempProject helpers, parses them, often rewrites the
 * disk, and then reloads or splices and looks at the same objects again. Fields and views hold
 * what was read until a reload, so the disk must change before the call that is meant to see it.
 * Parents hold their children through shared_ptr while the link upward is a plain pointer, so
 * several tests keep a descendant alive and check that its link is cleared once its parent lets
 * go. Sibling order follows the directory listing, which is why expectations look children up by
 * id or allow either order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "controller/dorv_error.hpp"
#include "controller/matching.hpp"
#include "controller/parser/dorv_parser.hpp"
#include "controller/values/json_error.hpp"
#include "core/errors.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
using testing::expect_message;
namespace fs = std::filesystem;

class Parser : public testing::TempProject {};

TEST_F(Parser, ClassifiesPathsAndNamesFiles) {
  EXPECT_EQ(DorvParser::resource_file(Resource::script), "_scripts.json");
  EXPECT_EQ(DorvParser::resource_file(Resource::notes), "_notes");
  EXPECT_EQ(DorvParser::resource_file(Resource::container), "_container.json");
  EXPECT_EQ(DorvParser::type_of_resource_file("/p/_asset.json"), Resource::asset);
  EXPECT_EQ(DorvParser::type_of_resource_file("/p/_notes"), Resource::notes);
  EXPECT_FALSE(DorvParser::type_of_resource_file("/p/data.csv"));

  const std::string c = container("c");
  const std::string a = asset("a");
  const std::string both = container("both");
  // A second resource file makes the kind ambiguous, and object_type throws instead of choosing
  // one.
  write("both/_asset.json", "{}");
  const std::string file = write("data.csv", "1");
  EXPECT_EQ(DorvParser::object_type(c), Resource::container);
  EXPECT_EQ(DorvParser::object_type(a), Resource::asset);
  // No kind is an empty optional and not an error, both for a plain file and for a folder without
  // a resource file.
  EXPECT_FALSE(DorvParser::object_type(file));
  EXPECT_FALSE(DorvParser::object_type(folder("plain")));
  expect_message<DorvError>([&] { DorvParser::object_type(both); }, "More than one resource type found.");
  EXPECT_EQ(DorvParser::resource_file_path(c), c + "/_container.json");
  // A path that already names a resource file comes back unchanged; a folder gets the name of the
  // file found in it.
  EXPECT_EQ(DorvParser::resource_file_path(c + "/_scripts.json"), c + "/_scripts.json");
  EXPECT_FALSE(DorvParser::resource_file_path(at("plain")));
  EXPECT_EQ(DorvParser::container_scripts_path(c), c + "/_scripts.json");
  expect_message<DorvError>([&] { DorvParser::container_scripts_path(a); }, a + " is not a Container.");
}

TEST_F(Parser, ParsesAProjectTree) {
  // The null tags and the unknown key "extra" are there for the checks below: the null is kept as
  // stored, and "extra" does not reach the view.
  container("p", {{"name", "Root"}, {"tags", nullptr}, {"metadata", {{"k", 1}}}, {"extra", true}});
  container("p/child", {{"name", "Child"}});
  asset("p/child/deep", {{"name", "deep"}});
  // An empty creator_type stands for user, checked further down on this Asset.
  asset("p/b", {{"name", "b"}, {"file", "b.csv"}, {"creator_type", ""}});
  asset("p/A", {{"name", "A"}, {"creator", "me"}, {"creator_type", "script"}});
  asset("p/c", {{"name", "c"}});
  asset("p/b2", {{"name", "B"}});
  folder("p/plain");
  // The outer braces are the list, the next pair the one object in it: [{"script": "s.py",
  // "priority": 1}].
  write_json("p/_scripts.json", Json::array({{{"script", "s.py"}, {"priority", 1}}}));
  write("p/_notes/todo.md", "buy milk");
  // A folder inside _notes is no note, so the count below stays at one.
  folder("p/_notes/sub");

  auto root = DorvParser::parse_as_project(at("p"));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "Root");
  EXPECT_TRUE(root->tags.is_null());  // stored values are not checked
  EXPECT_EQ(root->description, "");
  EXPECT_EQ(root->scripts, Json::array({{{"script", "s.py"}, {"priority", 1}}}));
  ASSERT_EQ(root->children.size(), 1u);
  EXPECT_EQ(root->children[0]->parent(), root.get());
  EXPECT_EQ(root->children[0]->assets.size(), 1u);
  std::vector<std::string> names;
  for (const auto& asset : root->assets) names.push_back(asset->name.get<std::string>());
  // By lower-case name; equal names keep listing order, which tests cannot fix.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "A");
  EXPECT_TRUE((names[1] == "b" && names[2] == "B") || (names[1] == "B" && names[2] == "b"));
  EXPECT_EQ(names[3], "c");
  EXPECT_EQ(root->assets[0]->creator_type, CreatorType::script);
  EXPECT_EQ(root->assets[0]->creator, "me");
  EXPECT_EQ(root->assets[0]->parent(), root.get());
  // Found by exact name because "b" may be at position 1 or 2. The first star gives the
  // shared_ptr, the second the Asset.
  const Asset& b = **std::find_if(root->assets.begin(), root->assets.end(), [](auto& a) { return a->name == "b"; });
  EXPECT_EQ(b.creator_type, CreatorType::user);
  EXPECT_EQ(b.file, "b.csv");
  // Position 3 is "c", stored without a file: the field is null and not an empty string.
  EXPECT_TRUE(root->assets[3]->file.is_null());

  ASSERT_EQ(root->notes.size(), 1u);
  EXPECT_EQ(root->notes[0].title(), "todo.md");
  EXPECT_EQ(root->notes[0].content(), "buy milk");
  write("p/_notes/todo.md", "bought");
  EXPECT_EQ(root->notes[0].content(), "bought");  // read anew

  // Asked for after the note was rewritten. A view is kept once made, so an earlier call would
  // have fixed "buy milk" in it.
  Json view = root->asdict();
  std::vector<std::string> keys;
  for (const auto& [key, unused] : view.items()) keys.push_back(key);
  // Compared as a list, so the order of the keys is part of the contract, and "extra" must be
  // absent.
  EXPECT_EQ(keys, (std::vector<std::string>{"_id", "name", "type", "tags", "description", "metadata", "notes", "parent",
                                            "children", "assets", "scripts"}));
  EXPECT_EQ(view["children"], Json::array({at("p/child")}));
  EXPECT_EQ(view["notes"][0]["content"], "bought");
  EXPECT_EQ(root->children[0]->asdict()["parent"], at("p"));
  Json asset_view = b.asdict();
  EXPECT_EQ(asset_view["creator_type"], "user");
  // Eight fields shared with Containers, from _id to parent, plus file, creator and creator_type.
  EXPECT_EQ(asset_view.size(), 11u);

  // Search and select matches parser objects through their views.
  std::vector<const StandardResource*> all;
  for (const auto& asset : root->assets) all.push_back(asset.get());
  // The name is matched as a pattern: [bB] takes "b" and "B" out of the four Assets.
  auto kept = filter_resources(all, {{"name", Json("[bB]")}});
  EXPECT_EQ(kept.size(), 2u);
}

// The two ways in differ: parse_as_project answers null for a folder that is no Container, while
// the constructors throw.
TEST_F(Parser, OnlyContainerFoldersParseAsProjects) {
  EXPECT_FALSE(DorvParser::parse_as_project(asset("a")));
  EXPECT_FALSE(DorvParser::parse_as_project(folder("plain")));
  const std::string a = at("a");
  expect_message<DorvError>([&] { Container c(a); }, a + " is not a Container.");
  const std::string plain = at("plain");
  expect_message<DorvError>([&] { Asset x(plain); }, plain + " is not a Dorv resource.");
}

TEST_F(Parser, PrefixedReadErrorsOfSingleResources) {
  container("p");
  write("p/bad/_asset.json", "{not json");
  try {
    Asset x(at("p/bad"));
    // Reached when nothing was thrown; without it a reader that accepts the broken file would pass
    // unnoticed.
    FAIL();
  } catch (const JsonError& e) {
    // rfind with position 0 looks at the start alone, so a result of 0 means that the message
    // begins with the bracketed path.
    EXPECT_EQ(std::string(e.what()).rfind("[" + at("p/bad/_asset.json") + "] ", 0), 0u) << e.what();
  }
  write("p/_scripts.json", "[oops");
  try {
    Container x(at("p"), false);
    FAIL();
  } catch (const JsonError& e) {
    // The opposite check: a broken _scripts.json is reported in the reader's words without the
    // path in front.
    EXPECT_NE(std::string(e.what()).rfind("[" + at("p/_scripts.json") + "]", 0), 0u) << e.what();  // unprefixed
  }
}

// One resource that cannot be read never hides the others: an unreadable
// Container stands in the tree with the file to blame and why, without its
// subtree; an unreadable Asset is listed apart.
TEST_F(Parser, UnreadableResourcesStandInTheTreeWithTheirReason) {
  container("p");
  container("p/good");
  container("p/good/leaf");
  // The text is 41 characters long, trailing space included, so the reader runs out at column 42,
  // the position named in the expected reason.
  write("p/cut/_container.json", R"({ "name": "Demo study", "type": "study", )");
  container("p/cut/below");
  container("p/both");
  write("p/both/_asset.json", "{}");
  container("p/scripted");
  write("p/scripted/_scripts.json", "[\n  oops");
  asset("p/data");
  write("p/bad/_asset.json", "{not json");
  // Valid JSON this time; the value is what makes the Asset unreadable.
  asset("p/robot", {{"creator_type", "robot"}});

  auto root = DorvParser::parse_as_project(at("p"));
  ASSERT_TRUE(root);
  EXPECT_FALSE(root->read_failure());
  std::map<std::string, std::shared_ptr<Container>> children;
  // Keyed by id because the listing order of the four child Containers is not fixed.
  for (const auto& child : root->children) children[child->id()] = child;
  ASSERT_EQ(children.size(), 4u);
  EXPECT_FALSE(children[at("p/good")]->read_failure());
  EXPECT_EQ(children[at("p/good")]->children.size(), 1u);

  struct Case {
    std::string id, file, reason;
  };
  // The file to blame differs by case: the broken file itself, or the folder when the two resource
  // files together are the trouble.
  const Case cases[] = {
      {at("p/cut"), at("p/cut/_container.json"), "the file ends before its JSON is complete (line 1, column 42)"},
      {at("p/both"), at("p/both"), "holds both _container.json and _asset.json"},
      {at("p/scripted"), at("p/scripted/_scripts.json"),
       "a word that is no JSON value (texts need double quotes) (line 2, column 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto& child = children[c.id];
    // ASSERT ends the test here if there is no failure, before the lines below reach into it.
    ASSERT_TRUE(child->read_failure());
    EXPECT_EQ(child->read_failure()->folder, c.id);
    EXPECT_EQ(child->read_failure()->file, c.file);
    EXPECT_EQ(child->read_failure()->reason, c.reason);
    // For p/cut this holds although p/cut/below is a Container on disk: nothing under an
    // unreadable folder is read.
    EXPECT_TRUE(child->children.empty());
    EXPECT_EQ(child->parent(), root.get());
  }
  // The raw text keeps the reader's own words for debugging.
  EXPECT_EQ(children[at("p/cut")]->read_failure()->raw.rfind("[" + at("p/cut/_container.json") + "] ", 0), 0u);

  ASSERT_EQ(root->assets.size(), 1u);
  EXPECT_EQ(root->assets[0]->id(), at("p/data"));
  std::map<std::string, ReadFailure> assets;
  // Unreadable Assets are plain records and not Asset objects, so they carry the folder as their
  // id.
  for (const auto& failure : root->unreadable_assets) assets[failure.folder] = failure;
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[at("p/bad")].file, at("p/bad/_asset.json"));
  // In "{not json" the n at column 2 could still begin null; the o at column 3 is where that ends.
  EXPECT_EQ(assets[at("p/bad")].reason, "a word that is no JSON value (texts need double quotes) (line 1, column 3)");
  EXPECT_EQ(assets[at("p/robot")].reason, "'robot' is not a valid CreatorType");
}

TEST_F(Parser, AnUnreadableRootIsOneUnreadableContainerUntilRepaired) {
  // Blank characters alone count as an empty file, so the reason speaks of emptiness and not of a
  // bad word.
  write("r/_container.json", "  \n");
  folder("r/child");
  write("r/child/_container.json", "{}");
  auto root = DorvParser::parse_as_project(at("r"));
  ASSERT_TRUE(root);
  ASSERT_TRUE(root->read_failure());
  EXPECT_EQ(root->read_failure()->file, at("r/_container.json"));
  // Just the start of the reason is fixed here; what follows it may change.
  EXPECT_EQ(root->read_failure()->reason.rfind("the file is empty", 0), 0u) << root->read_failure()->reason;
  EXPECT_TRUE(root->children.empty());

  write("r/_container.json", R"({"name": "repaired"})");
  // The same object recovers: reload clears the failure, fills the fields and reads the child that
  // was left out before.
  root->reload(true);
  EXPECT_FALSE(root->read_failure());
  EXPECT_EQ(root->name, "repaired");
  EXPECT_EQ(root->children.size(), 1u);
}

TEST_F(Parser, LoadsChildrenAsPathsWhenAsked) {
  container("p");
  container("p/x");
  Container shallow(at("p"), false);
  EXPECT_FALSE(shallow.children_loaded());
  EXPECT_TRUE(shallow.children.empty());
  EXPECT_EQ(shallow.child_paths, std::vector<std::string>{at("p/x")});
  // Positions lead through loaded objects. With paths alone even position 0 is out of range,
  // although p/x is on disk.
  EXPECT_THROW(shallow.descendant_from_path({0}), std::out_of_range);
  // The view lists child ids, so it reads the same whether children are paths or objects.
  EXPECT_EQ(shallow.asdict()["children"], Json::array({at("p/x")}));
}

TEST_F(Parser, DescendantFromPositions) {
  container("p");
  container("p/only");
  container("p/only/a");
  auto root = DorvParser::parse_as_project(at("p"));
  // No positions means the Container itself.
  EXPECT_EQ(&root->descendant_from_path({}), root.get());
  // From p the first 0 leads to p/only and the second to p/only/a. With one child per level, 1 is
  // already past the end, and so is a third 0.
  EXPECT_EQ(root->descendant_from_path({0, 0}).id(), at("p/only/a"));
  EXPECT_THROW(root->descendant_from_path({1}), std::out_of_range);
  EXPECT_THROW(root->descendant_from_path({0, 0, 0}), std::out_of_range);
}

TEST_F(Parser, ReloadInItsThreeCases) {
  container("p", {{"name", "old"}});
  container("p/kept", {{"name", "kept"}});
  container("p/gone");
  auto root = DorvParser::parse_as_project(at("p"));
  // Either position may hold p/kept, so it is picked by id. The reference stays good through the
  // plain reload below, which leaves existing children in place.
  auto& kept = root->descendant_from_path({0}).id() == at("p/kept") ? *root->children[0] : *root->children[1];
  Container* kept_address = &kept;

  // Objects, without children: own fields, Assets and new folders; kept children untouched.
  write_json("p/_container.json", {{"name", "new"}});
  write_json("p/kept/_container.json", {{"name", "changed on disk"}});
  fs::remove_all(at("p/gone"));
  container("p/fresh");
  container("p/fresh/inner");
  asset("p/data", {{"name", "data"}});
  root->reload();
  EXPECT_EQ(root->name, "new");
  // kept, gone and fresh: a plain reload adds new folders but does not drop a child whose folder
  // has vanished.
  ASSERT_EQ(root->children.size(), 3u);
  EXPECT_EQ(root->children[2]->id(), at("p/fresh"));  // appended
  EXPECT_EQ(root->children[2]->parent(), root.get());
  EXPECT_EQ(root->children[2]->children.size(), 1u);  // with its subtree
  // The disk says "changed on disk" by now; the old name shows that the child was not read again.
  EXPECT_EQ(kept_address->name, "kept");
  EXPECT_EQ(root->assets.size(), 1u);
  bool gone_listed = false;
  for (const auto& child : root->children) gone_listed |= child->id() == at("p/gone");
  EXPECT_TRUE(gone_listed);

  // Objects, with children: the whole subtree anew.
  root->reload(true);
  // kept and fresh remain. Their objects were replaced, so kept and kept_address must not be used
  // from here on.
  EXPECT_EQ(root->children.size(), 2u);

  // Paths: rebuilt with paths; the parent link stays.
  Container& child = *root->children[0];
  child.reload(true);
  EXPECT_EQ(child.parent(), root.get());
  Container shallow(at("p"), false);
  container("p/later");
  shallow.reload(true);
  // The argument does not turn paths into objects: a Container built with paths stays that way.
  EXPECT_FALSE(shallow.children_loaded());
  // kept, fresh and later; gone was removed from disk, and data is an Asset.
  EXPECT_EQ(shallow.child_paths.size(), 3u);

  // An Asset rebuilt from its id keeps its parent.
  write_json("p/data/_asset.json", {{"name", "renamed"}, {"creator_type", "script"}});
  Asset& data = *root->assets[0];
  data.reload();
  EXPECT_EQ(data.name, "renamed");
  EXPECT_EQ(data.creator_type, CreatorType::script);
  EXPECT_EQ(data.parent(), root.get());
}

TEST_F(Parser, ViewIsKeptUntilReload) {
  container("p", {{"name", "old"}});
  asset("p/a", {{"name", "a"}});
  write("p/_notes/n.md", "first");
  auto root = DorvParser::parse_as_project(at("p"));
  // Refers to the view held by the Container. It is not read again after the reload, where the
  // checks call asdict() anew.
  const Json& first = root->asdict();
  EXPECT_EQ(&root->asdict(), &first);  // made once, not per match
  EXPECT_EQ(first["notes"][0]["content"], "first");

  write_json("p/_container.json", {{"name", "new"}});
  write("p/_notes/n.md", "second");
  root->reload();
  EXPECT_EQ(root->asdict()["name"], "new");
  EXPECT_EQ(root->asdict()["notes"][0]["content"], "second");
  // Matching goes through the view, so a view left over from before the reload would miss the new
  // name.
  EXPECT_TRUE(resource_matches(*root, {{"name", Json("new")}}));

  container("p/late");
  // load() must drop the kept view too, or the new child would be missing from it.
  root->load();
  EXPECT_EQ(root->asdict()["children"], Json::array({at("p/late")}));

  // Taken after the reload and the load, since a reload builds Assets anew and an earlier
  // reference would be left behind.
  Asset& a = *root->assets[0];
  EXPECT_EQ(a.asdict()["name"], "a");
  write_json("p/a/_asset.json", {{"name", "b"}});
  a.reload();
  EXPECT_EQ(a.asdict()["name"], "b");
}

// Widgets keep the objects they show; an ancestor's reload must not leave them dangling.
TEST_F(Parser, HeldDescendantsOutliveTheirAncestorsReload) {
  container("p", {{"name", "root"}});
  container("p/mid", {{"name", "mid"}});
  container("p/mid/leaf", {{"name", "leaf"}, {"metadata", {{"k", 1}}}});
  asset("p/mid/leaf/data", {{"name", "data"}});
  auto root = DorvParser::parse_as_project(at("p"));
  // Held before the reload, so that these three objects live on after root has dropped them.
  std::shared_ptr<Container> leaf = root->children[0]->children[0];
  std::shared_ptr<Asset> data = leaf->assets[0];
  std::shared_ptr<Container> mid = root->children[0];

  root->reload(true);  // builds mid, leaf and data anew
  ASSERT_EQ(root->children.size(), 1u);
  // Same folder, different object: the old mid is not reused.
  EXPECT_NE(root->children[0], mid);
  EXPECT_EQ(root->children[0]->parent(), root.get());
  // Dropped by root, but still held: readable, and detached from the tree.
  EXPECT_EQ(mid->parent(), nullptr);
  EXPECT_TRUE(mid->asdict()["parent"].is_null());
  // mid is still alive through the local pointer and still owns leaf, so the old subtree stays
  // linked below it.
  EXPECT_EQ(leaf->parent(), mid.get());

  // The last holder of mid lets go: leaf's link is cleared, not left dangling.
  mid.reset();
  EXPECT_EQ(leaf->parent(), nullptr);
  EXPECT_EQ(leaf->name, "leaf");
  EXPECT_EQ(leaf->metadata, (Json{{"k", 1}}));
  EXPECT_TRUE(resource_matches(*leaf, {{"metadata.k", Json(1)}}));
  // Clearing goes one level: leaf lost its parent, but it still owns data, whose link and parent
  // id remain.
  EXPECT_EQ(data->parent(), leaf.get());
  EXPECT_EQ(data->asdict()["parent"], at("p/mid/leaf"));

  // Held objects still reload from disk.
  write_json("p/mid/leaf/_container.json", {{"name", "renamed"}});
  leaf->reload();
  EXPECT_EQ(leaf->name, "renamed");
  EXPECT_NE(leaf->assets[0], data);
  // The reload gave leaf a new Asset for the same folder, so the old one is detached while its
  // fields stay readable.
  EXPECT_EQ(data->parent(), nullptr);
  EXPECT_EQ(data->name, "data");

  // Destroying the whole tree detaches what is still held.
  std::shared_ptr<Container> child = root->children[0];
  root.reset();
  EXPECT_EQ(child->parent(), nullptr);
  // The held child loses its link to root but keeps its own subtree whole.
  EXPECT_EQ(child->children[0]->parent(), child.get());
}

// A subtree read apart (on a worker) and spliced back in resolves through its new parent.
TEST_F(Parser, SubtreeReadApartIsSplicedIntoItsParent) {
  container("p", {{"metadata", {{"site", "north"}}}});
  container("p/mid", {{"name", "mid"}});
  container("p/mid/leaf");
  auto root = DorvParser::parse_as_project(at("p"));
  // Kept alive so that its link can be checked after it has been replaced.
  std::shared_ptr<Container> old = root->children[0];

  write_json("p/mid/_container.json", {{"name", "mid again"}});
  container("p/mid/new");
  fs::create_directory_symlink(at("p"), at("p/mid/up"));  // back up the tree: left out
  // The second argument names the folder above p/mid. The result has no parent to lead there, and
  // p/mid/up points back to that folder.
  auto fresh = Container::read_detached(at("p/mid"), {at("p")});
  EXPECT_EQ(fresh->parent(), nullptr);
  EXPECT_TRUE(fresh->asdict()["parent"].is_null());
  EXPECT_EQ(fresh->name, "mid again");
  // leaf and new; the link back up makes neither a child nor an unreadable entry.
  ASSERT_EQ(fresh->children.size(), 2u);
  for (const auto& child : fresh->children) EXPECT_NE(child->id(), at("p/mid/up"));

  root->replace_child(0, fresh);
  EXPECT_EQ(root->children[0], fresh);
  EXPECT_EQ(fresh->parent(), root.get());
  // Two steps up from a grandchild reach root and its metadata.
  EXPECT_EQ(fresh->children[0]->parent()->parent()->metadata, (Json{{"site", "north"}}));
  // The view was already made with a null parent above, so splicing has to refresh it as well as
  // the link.
  EXPECT_EQ(fresh->asdict()["parent"], at("p"));
  EXPECT_EQ(old->parent(), nullptr);  // the one replaced is detached
  EXPECT_EQ(root->asdict()["children"], Json::array({at("p/mid")}));

  // With one child, 1 is past the end. A null child is refused with the same exception type.
  EXPECT_THROW(root->replace_child(1, fresh), std::out_of_range);
  EXPECT_THROW(root->replace_child(0, nullptr), std::out_of_range);
  // A detached read throws on failure, where parse_as_project would put an unreadable Container in
  // the tree.
  EXPECT_THROW(Container::read_detached(at("p/nowhere"), {at("p")}), std::exception);
}

}  // namespace
}  // namespace dorv::controller
