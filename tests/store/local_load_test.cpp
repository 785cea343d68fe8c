// Loading a project folder tree: the folder format, the mapping views,
// inherited metadata, scripts, Asset files and the guards of the walk.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors.hpp"
#include "project_fixture.hpp"
#include "store/local.hpp"

namespace dorv::store {
namespace {

using testing::ProjectFolder;
namespace fs = std::filesystem;

// Keeps the collection's order, so comparing the result with a literal list checks the visiting
// order as well as the membership.
std::vector<std::string> ids(const std::vector<LocalCollection::ObjectPtr>& objects) {
  std::vector<std::string> out;
  for (const auto& object : objects) out.push_back(object->id());
  return out;
}

// Takes the keys in the map's iteration order, which lets a test hold to_json() against keys()
// position by position.
std::vector<std::string> keys_of(const Json& map) {
  std::vector<std::string> out;
  for (const auto& [key, value] : map.items()) out.push_back(key);
  return out;
}

// Turns a failure into its text so that messages can be compared. An action that does not throw
// gives "", which fails every expectation on a message or a path inside it. Exceptions not derived
// from std::exception pass through.
std::string error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// ---- Object files -------------------------------------------------------------

struct ObjectFileCase {
  const char* name;
  bool container;
  bool asset;
  // For the failing cases this is only the front part of the message; the test appends a colon and
  // the project's folder.
  const char* result;  // file name, or the error
};

class ObjectFileTest : public ::testing::TestWithParam<ObjectFileCase> {};

// The two flags span all four combinations of object files. When they differ, exactly one file
// exists and the lookups must succeed; when they are equal, there are none or two, and
// get_object_file, get_kind and the LocalDB constructor must all refuse the folder.
TEST_P(ObjectFileTest, FolderHoldsExactlyOneObjectFile) {
  ProjectFolder project;
  const ObjectFileCase& c = GetParam();
  if (c.container) project.container("");
  if (c.asset) project.asset("");
  if (c.container != c.asset) {
    EXPECT_EQ(get_object_file(project.str()), c.result);
    EXPECT_EQ(get_kind(project.str()), c.container ? "container" : "asset");
    EXPECT_TRUE(load_object_file(project.str()).is_object());
  } else {
    EXPECT_THROW(get_object_file(project.str()), core::DorvError);
    // The parentheses build a std::string first; without them two character pointers would be
    // added, which does not compile.
    const std::string message = c.result + (": " + project.str());
    EXPECT_EQ(error_of([&] { get_kind(project.str()); }), message);
    EXPECT_EQ(error_of([&] { LocalDB db(project.str()); }), message);
  }
}

// The last argument names each instance after its case, so the names must stay unique and use only
// characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectFileTest,
    ::testing::Values(ObjectFileCase{"container", true, false, "_container.json"},
                      ObjectFileCase{"asset", false, true, "_asset.json"},
                      ObjectFileCase{"none", false, false, "0 object file(s) found. Must have one and only one"},
                      ObjectFileCase{"both", true, true, "2 object file(s) found. Must have one and only one"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Tree -------------------------------------------------------------------------

TEST(LocalLoad, SkipsInvalidPlainAndDotFoldersWithTheirSubtrees) {
  ProjectFolder project;
  project.container("");
  project.container("good");
  project.container("both");
  project.asset("both");
  // This folder would be valid by itself. It must still be absent from the result, because the
  // walk does not go below a folder that holds both object files.
  project.container("both/inner");
  project.container(".hidden");
  project.container("plain/inner");  // below a plain folder: not visited
  project.write("file.txt", "not a folder");
  LocalDB db(project.str());
  EXPECT_EQ(ids(db.containers().objects()), (std::vector<std::string>{project.str(), project.str("good")}));
}

// Builds one chain, root, c1, c1/c2, with one Asset at each level. A Container is expected before
// its descendants, and its own Asset before those of its child Container.
TEST(LocalLoad, CollectionsArePreOrderAndAssetsAreNotDescended) {
  ProjectFolder project;
  project.container("");
  project.asset("a0");
  project.container("c1");
  project.asset("c1/a1");
  project.container("c1/c2");
  project.asset("c1/c2/a2");
  project.container("c1/a1/below");  // inside an Asset: not visited
  LocalDB db(project.str());
  EXPECT_EQ(ids(db.containers().objects()),
            (std::vector<std::string>{project.str(), project.str("c1"), project.str("c1/c2")}));
  EXPECT_EQ(ids(db.assets().objects()),
            (std::vector<std::string>{project.str("a0"), project.str("c1/a1"), project.str("c1/c2/a2")}));
  const auto& root = db.root_container();
  EXPECT_TRUE(root->is_root());
  // The mapping lists direct children only: c1/c2 belongs to c1 and must not show up here.
  EXPECT_EQ(root->at("children"), Json::array({project.str("c1")}));
  EXPECT_EQ(root->at("assets"), Json::array({project.str("a0")}));
  const auto& child = root->children().at(0);
  EXPECT_FALSE(child->is_root());
  EXPECT_EQ(child->parent(), root);
  // The mapping gives the parent as id text, whereas parent() above gives the object itself.
  EXPECT_EQ(child->at("parent"), project.str());
  EXPECT_EQ(db.find_container(project.str("c1/c2"))->at("assets"), Json::array({project.str("c1/c2/a2")}));
  // An id that matches nothing yields a null pointer, not an exception, so callers have to check
  // before dereferencing.
  EXPECT_EQ(db.find_container(project.str("nope")), nullptr);
}

TEST(LocalLoad, RootKeepsTheGivenTextAndIdsAreNormalised) {
  ProjectFolder project;
  project.container("");
  project.container("c");
  // The doubled slash, the "." and the "c/.." cancel out, leaving the project folder. root() must
  // return this text untouched, while ids are built from the cleaned path without a trailing
  // slash.
  const std::string given = project.str() + "//./c/../";
  LocalDB db(given);
  EXPECT_EQ(db.root(), given);
  EXPECT_EQ(db.root_container()->id(), project.str());
  EXPECT_EQ(db.root_container()->children().at(0)->id(), project.str("c"));
}

TEST(LocalLoad, SymbolicLinkBackToAFolderOnThePathIsSkipped) {
  ProjectFolder project;
  project.container("");
  project.container("a");
  // "loop" leads to the project folder and "self" to "a", both already on the path being walked,
  // so following either would never end. "link" and "out" lead to folders that are not on that
  // path and are therefore loaded.
  fs::create_directory_symlink(project.path(), project.path() / "a" / "loop");
  fs::create_directory_symlink(project.path() / "a", project.path() / "a" / "self");
  project.container("elsewhere");
  fs::create_directory_symlink(project.path() / "elsewhere", project.path() / "a" / "link");
  project.container("outside/target");
  fs::create_directory_symlink(project.path() / "outside" / "target", project.path() / "a" / "out");
  LocalDB db(project.str());
  std::vector<std::string> got = ids(db.containers().objects());
  // Only the root has a certain place, the first. The rest follows the order in which the system
  // lists folders, so it is sorted on both sides before comparing.
  std::sort(got.begin() + 1, got.end());
  // A link to a folder the load reaches otherwise is loaded once, by whichever
  // way the listings meet it first; a link out of the tree is an ordinary child.
  const std::string elsewhere = std::find(got.begin(), got.end(), project.str("a/link")) != got.end()
                                    ? project.str("a/link")
                                    : project.str("elsewhere");
  // The target of "a/out" appears under the link's path, not its own: "outside" is a plain folder,
  // so the walk does not reach the target that way. Exactly four entries also proves that
  // "elsewhere" is not loaded twice.
  std::vector<std::string> expected = {project.str(), project.str("a"), project.str("a/out"), elsewhere};
  std::sort(expected.begin() + 1, expected.end());
  EXPECT_EQ(got, expected);
}

// ---- Object content ----------------------------------------------------------

TEST(LocalLoad, MissingEmptyOrNullNameBecomesTheFolderName) {
  ProjectFolder project;
  project.container("", {{"name", "Kept"}});
  project.container("missing", {{"type", "t"}});
  project.container("empty", {{"name", ""}});
  project.container("null", {{"name", nullptr}});
  LocalDB db(project.str());
  EXPECT_EQ(db.root_container()->at("name"), "Kept");
  for (const char* folder : {"missing", "empty", "null"}) {
    EXPECT_EQ(db.find_container(project.str(folder))->at("name"), folder);
  }
  // A name that was missing goes last, after the metadata added before it.
  EXPECT_EQ(db.find_container(project.str("missing"))->keys().at(2), "name");
}

TEST(LocalLoad, ContainerMappingViewOrderAndLength) {
  ProjectFolder project;
  project.container("", {{"name", "n"}, {"type", "t"}, {"metadata", {{"a", 1}}}});
  // The LocalDB is a temporary that ends with this statement. Plain auto takes a copy of the
  // pointer first, and the object has to stay usable without its database.
  auto root = LocalDB(project.str()).root_container();
  // The three stored keys come first in file order, followed by the six the load adds, which makes
  // the nine counted below.
  const std::vector<std::string> expected = {"name",   "type",   "metadata", "_id",    "notes",
                                             "parent", "assets", "children", "scripts"};
  EXPECT_EQ(root->keys(), expected);
  EXPECT_EQ(root->size(), 9u);
  EXPECT_EQ(keys_of(root->to_json()), expected);
  EXPECT_EQ(root->at("_id"), project.str());
  EXPECT_EQ(root->at("parent"), nullptr);
  EXPECT_EQ(root->at("scripts"), Json::array());
  EXPECT_THROW(root->at("colour"), core::KeyError);
  EXPECT_FALSE(root->contains("colour"));
}

TEST(LocalLoad, StoredTreeNamesKeepTheirPlaceButAnswerFromTheTree) {
  ProjectFolder project;
  // Stored "children" and "_id" are stale on purpose: they fix where the keys stand, but their
  // values must be replaced by what the tree says.
  project.container("", {{"children", "stale"}, {"name", "n"}, {"_id", "old"}});
  project.asset("a", {{"file", "x.csv"}, {"parent", "stale"}});
  LocalDB db(project.str());
  auto root = db.root_container();
  EXPECT_EQ(root->keys(),
            (std::vector<std::string>{"children", "name", "_id", "metadata", "notes", "parent", "assets", "scripts"}));
  // The only folder below the root is an Asset, so it counts under "assets" and the children list
  // is empty.
  EXPECT_EQ(root->at("children"), Json::array());
  EXPECT_EQ(root->at("_id"), project.str());
  auto asset = db.assets().objects().at(0);
  // An Asset gets no "assets", "children" or "scripts" keys: two stored keys plus four added ones
  // make six.
  EXPECT_EQ(asset->keys(), (std::vector<std::string>{"file", "parent", "metadata", "name", "_id", "notes"}));
  EXPECT_EQ(asset->size(), 6u);
  EXPECT_EQ(asset->at("parent"), project.str());
}

TEST(LocalLoad, InheritedMetadataKeyOrderAndOwnKeys) {
  ProjectFolder project;
  project.container("", {{"metadata", {{"a", 1}, {"b", 1}}}});
  project.container("child", {{"metadata", {{"b", 2}}}});
  project.container("child/plain");  // a Container without metadata contributes nothing
  project.asset("child/plain/asset", {{"metadata", {{"c", 3}, {"a", 4}}}});
  LocalDB db(project.str());
  auto asset = db.assets().objects().at(0);
  // Traced from the root: {a:1, b:1}, then the child sets b to 2, "plain" adds nothing, and the
  // Asset adds c:3 and sets a to 4. An overridden key keeps the place where it first appeared, so
  // "a" stays in front although the Asset stores it last.
  EXPECT_EQ(asset->at("metadata").dump(), R"({"a":4,"b":2,"c":3})");
  // Own keys keep the order of the Asset's file, unlike the merged map above.
  EXPECT_EQ(asset->own_metadata_keys(), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(asset->inherited_metadata(), asset->at("metadata"));
  auto plain = db.find_container(project.str("child/plain"));
  EXPECT_EQ(plain->at("metadata").dump(), R"({"a":1,"b":2})");
  // The merged metadata is not empty here, so only own_metadata_keys() tells inherited values from
  // the folder's own.
  EXPECT_TRUE(plain->own_metadata_keys().empty());
}

TEST(LocalLoad, OpenedBelowAResourceInheritsFromTheFoldersAbove) {
  ProjectFolder project;
  project.container("", {{"metadata", {{"outer", 1}, {"shared", "outer"}}}});
  project.container("mid", {{"metadata", {{"shared", "mid"}}}});
  project.container("mid/opened", {{"metadata", {{"own", true}}}});
  project.asset("mid/opened/data", {{"file", "root:/raw/x.csv"}});
  // Only the subtree is opened, yet the object files above it still count: "outer" comes from the
  // top, "shared" is overridden by "mid", and "own" is added last.
  LocalDB db(project.str("mid/opened"));
  auto root = db.root_container();
  EXPECT_EQ(root->at("metadata").dump(), R"({"outer":1,"shared":"mid","own":true})");
  // Nearest first, starting with the opened folder itself and ending at the project root.
  EXPECT_EQ(root->get_ancestors(),
            (std::vector<std::string>{project.str("mid/opened"), project.str("mid"), project.str()}));
  EXPECT_EQ(root->get_project_root(), project.str());
  // A "root:" path resolves against the outermost ancestor, not against the folder that was
  // opened.
  EXPECT_EQ(db.assets().objects().at(0)->at("file"), project.str("raw/x.csv"));
  // The prefix is matched without regard to case, and the slash after it does not make the path
  // absolute. A plain relative path, as in the next check, resolves against the opened folder
  // instead.
  EXPECT_EQ(db.parse_path("ROOT:/a/b"), project.str("a/b"));
  EXPECT_EQ(db.parse_path("rel/c"), project.str("mid/opened/rel/c"));
}

TEST(LocalLoad, AncestorWalkStopsAtAFolderWithoutOrWithBothObjectFiles) {
  ProjectFolder project;
  project.container("", {{"metadata", {{"far", 1}}}});
  project.container("gap/inner");  // "gap" holds no object file
  project.container("both/inner");
  project.container("both");
  project.asset("both");
  // The walk upwards ends at "gap", so the valid Container above it is not reached.
  EXPECT_EQ(LocalDB(project.str("gap/inner")).root_container()->get_ancestors(),
            (std::vector<std::string>{project.str("gap/inner")}));
  auto inner = LocalDB(project.str("both/inner")).root_container();
  EXPECT_EQ(inner->get_ancestors(), (std::vector<std::string>{project.str("both/inner")}));
  // Without the top folder among the ancestors its "far" value must not leak in, and the result is
  // an empty map, not null.
  EXPECT_EQ(inner->at("metadata"), Json::object());
}

TEST(LocalLoad, ScriptsResolveTheirPathsAndKeepTheirKeys) {
  ProjectFolder project;
  project.container("");
  project.container("c");
  // One entry for each path form: relative to the Container's folder, relative to the project
  // root, and absolute with a doubled slash to collapse. Keys that are not given, such as the
  // priority of the last two, must not be filled in.
  project.scripts("c", Json::array({{{"script", "s.py"}, {"priority", 2}, {"autorun", false}, {"extra", 1}},
                                    {{"script", "root:/lib/t.py"}},
                                    {{"script", "/abs//u.py"}}}));
  auto c = LocalDB(project.str()).find_container(project.str("c"));
  // Comparing the dumped text also checks the order of the keys within each entry.
  EXPECT_EQ(c->scripts().dump(),
            Json::array({{{"script", project.str("c/s.py")}, {"priority", 2}, {"autorun", false}, {"extra", 1}},
                         {{"script", project.str("lib/t.py")}},
                         {{"script", "/abs/u.py"}}})
                .dump());
}

TEST(LocalLoad, ScriptEntryWithoutScriptFailsTheLoadNamingTheFile) {
  ProjectFolder project;
  project.container("");
  const fs::path file = project.scripts("", Json::array({{{"priority", 1}}}));
  try {
    LocalDB db(project.str());
    FAIL() << "loaded";
  } catch (const core::KeyError& e) {
    EXPECT_EQ(e.key(), "script");
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

TEST(LocalLoad, BrokenJsonFailsTheLoadNamingTheFile) {
  ProjectFolder project;
  project.container("");
  // The text breaks off after the colon, so the parser fails at the end of the input.
  const fs::path file = project.write("c/_container.json", "{\"name\": ");
  const std::string message = error_of([&] { LocalDB db(project.str()); });
  EXPECT_NE(message.find("parse error"), std::string::npos) << message;
  EXPECT_NE(message.find(" of " + file.string()), std::string::npos) << message;
  // The Container file has to be valid again, or the second load could fail on it and never prove
  // that a broken scripts file is named.
  project.write("c/_container.json", "{}");
  project.write("_scripts.json", "[");
  EXPECT_NE(error_of([&] { LocalDB db(project.str()); }).find(" of " + project.str("_scripts.json")),
            std::string::npos);
}

TEST(LocalLoad, ObjectFileThatIsNotAMapIsRefusedNamingTheFile) {
  ProjectFolder project;
  const fs::path file = project.write("_container.json", "[1]");
  EXPECT_NE(error_of([&] { LocalDB db(project.str()); }).find(file.string()), std::string::npos);
  // Here the object file is a map, but its metadata is a list, which must be refused with a
  // TypeError as well.
  project.write("_container.json", R"({"metadata": [1]})");
  EXPECT_THROW(LocalDB db(project.str()), core::TypeError);
}

// ---- Asset files -----------------------------------------------------------------

TEST(LocalLoad, AssetFileForms) {
  ProjectFolder project;
  project.container("");
  // None of the data files named here is created: the load only resolves the path text. From the
  // folder "rel", "../raw/x.csv" becomes raw/x.csv in the project folder.
  project.asset("rel", {{"file", "../raw/x.csv"}});
  project.asset("abs", {{"file", "/data//y.csv"}});
  project.asset("rootform", {{"file", "root:/raw/z.csv"}});
  project.asset("empty", {{"name", "e"}, {"file", ""}});
  project.asset("null", {{"file", nullptr}});
  project.asset("missing", {{"name", "m"}});
  LocalDB db(project.str());
  auto file_of = [&](const std::string& folder) { return db.assets().find_by_id(project.str(folder))->at("file"); };
  EXPECT_EQ(file_of("rel"), project.str("raw/x.csv"));
  EXPECT_EQ(file_of("abs"), "/data/y.csv");
  EXPECT_EQ(file_of("rootform"), project.str("raw/z.csv"));
  // Empty, null and missing all read as null. An empty text must not resolve to the Asset's own
  // folder, and a missing key must not raise a KeyError.
  EXPECT_EQ(file_of("empty"), nullptr);
  EXPECT_EQ(file_of("null"), nullptr);
  EXPECT_EQ(file_of("missing"), nullptr);
}

TEST(LocalLoad, AssetFileThatIsNotTextNamesTheFolder) {
  ProjectFolder project;
  project.container("");
  project.asset("bad", {{"file", 5}});
  const std::string message = error_of([&] { LocalDB db(project.str()); });
  EXPECT_NE(message.find(project.str("bad")), std::string::npos) << message;
}

// ---- Records and the store -----------------------------------------------------

TEST(LocalLoad, MappingViewBuildsAContainerRecord) {
  ProjectFolder project;
  project.container("", {{"name", "Study"}, {"tags", {"x"}}, {"created", "2021-03-04 15:06:07"}});
  project.container("child");
  project.asset("data", {{"file", "d.csv"}});
  project.scripts("", Json::array({{{"script", "b.py"}, {"priority", 1}}, {{"script", "a.py"}}}));
  LocalDB db(project.str());
  core::Container record(db.root_container()->to_json());
  EXPECT_EQ(record.at("_id"), project.str());
  EXPECT_EQ(record.at("name"), "Study");
  EXPECT_EQ(record.at("created"), "2021-03-04 15:06:07");
  EXPECT_EQ(record.children(), std::vector<std::string>{project.str("child")});
  EXPECT_EQ(record.assets(), std::vector<std::string>{project.str("data")});
  // ASSERT stops the test, since the indexing below would run past the end of a shorter list.
  ASSERT_EQ(record.scripts().size(), 2u);
  std::vector<core::ScriptAssociation> scripts = record.scripts();
  // The file lists b.py first, with priority 1. After sorting, a.py, which has no priority, must
  // lead, so the check fails if the sort does nothing.
  core::sort_associations(scripts);
  EXPECT_EQ(scripts[0].script(), project.str("a.py"));
  // The entry has no "autorun" key; the record reads it as true.
  EXPECT_TRUE(scripts[0].autorun());
  core::Asset asset(db.assets().objects().at(0)->to_json());
  EXPECT_EQ(asset.at("file"), project.str("data/d.csv"));
  EXPECT_EQ(asset.at("parent"), project.str());
}

// Folder names outside ASCII come back as the same UTF-8 text in ids, names,
// notes and resolved paths.
TEST(LocalLoad, NonAsciiNamesRoundTrip) {
  ProjectFolder project;
  const std::string folder = "caf\xc3\xa9 \xe6\x95\xb0\xe6\x8d\xae";
  const std::string note = "r\xc3\xa9sum\xc3\xa9";
  project.container("");
  // The literal is split because a hex escape swallows every hex digit after it, and the "e" that
  // follows would be taken into the escape. The expected path below is split for the same reason.
  project.asset(folder, {{"file",
                          "donn\xc3\xa9"
                          "es.csv"}});
  project.write(folder + "/_notes/" + note + ".txt", "x");
  LocalDB db(project.str());
  const auto& asset = db.assets().objects().at(0);
  EXPECT_EQ(asset->id(), project.str() + "/" + folder);
  EXPECT_EQ(asset->at("name"), folder);
  EXPECT_EQ(asset->at("file"), project.str() + "/" + folder +
                                   "/donn\xc3\xa9"
                                   "es.csv");
  // A note's title is its file name without the extension.
  EXPECT_EQ(asset->at("notes").at(0)["title"], note);
}

}  // namespace
}  // namespace dorv::store
