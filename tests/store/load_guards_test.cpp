// Loading refuses what it cannot load faithfully, naming the file or folder:
// values nested too deep, folders it cannot look into, files that are no
// regular files, script entries of the wrong type, a root of the wrong kind.
// A reporting load lists each file it cannot read and keeps the rest.
// Links between folders load each real folder once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "core/errors.hpp"
#include "project_fixture.hpp"
#include "store/local.hpp"

namespace dorv::store {
namespace {

using testing::message_of;
using testing::ProjectFolder;
namespace fs = std::filesystem;

// The ids keep the order of the collection, so a test that compares them with a literal list also
// pins the load order.
std::vector<std::string> ids(const std::vector<LocalCollection::ObjectPtr>& objects) {
  std::vector<std::string> out;
  for (const auto& object : objects) out.push_back(object->id());
  return out;
}

// ---- Project files ---------------------------------------------------------------

// Each kind of project file the loader reads, spoilt in one way.
struct BadFileCase {
  const char* name;
  const char* file;  // relative to the project
  // Called with the full path after the test has removed whatever stood there, so it may create a
  // link or a pipe under that name.
  std::function<void(const fs::path&)> spoil;
  const char* message;  // part of the error
};

// The stream is a temporary, so it is flushed and closed at the end of its statement and the file
// is complete when this returns. Binary mode writes the bytes unchanged.
void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The 100000 brackets are balanced, so the text is well-formed JSON and its depth is the one
// reason to refuse it.
void deep_metadata(const fs::path& file) {
  write_text(file, "{\"metadata\": {\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}}");
}
// The braces have no keys between them and are not closed, so this is not even valid JSON. The
// case still expects the nesting message, so the depth limit has to be noticed before any syntax
// error is reported.
void deep_scripts(const fs::path& file) {
  write_text(file, "[{\"script\": \"s.py\", \"extra\": " + std::string(100000, '{') + "}]");
}
// The link leads to a device that exists and can be opened, but reading it has no end. A loader
// that did not check the file's type first would keep reading.
void link_to_zero(const fs::path& file) {
  fs::create_directories(file.parent_path());
  fs::create_symlink("/dev/zero", file);
}
// Opening a pipe for reading normally blocks until a writer comes, and none does here, so a loader
// that opened it before checking its type would hang. The ASSERT leaves only this function; the
// test that called it goes on.
void fifo(const fs::path& file) {
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
}
// One byte over the limit is the smallest size that must be refused. The empty file is written
// first because resize_file needs an existing file.
void huge(const fs::path& file) {
  write_text(file, "");
  fs::resize_file(file, core::max_project_file_size + 1);  // sparse
}

class BadProjectFile : public ::testing::TestWithParam<BadFileCase> {};

// Builds a sound project, spoils a single file of it and loads the whole. The error must give both
// the reason and the full path of the spoilt file.
TEST_P(BadProjectFile, FailsTheLoadNamingTheFile) {
  const BadFileCase& c = GetParam();
  ProjectFolder project;
  project.container("");
  project.container("c");
  project.asset("c/a");
  const fs::path file = project.path() / c.file;
  // mkfifo and create_symlink fail on a name that is taken. The project has no c/_scripts.json at
  // this point; removing a missing file is no error.
  fs::remove(file);
  c.spoil(file);
  // The constructor does the loading, so the database is built inside the lambda, where its
  // exception can be caught.
  const std::string message = message_of([&] { LocalDB db(project.str()); });
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  EXPECT_NE(message.find(file.string()), std::string::npos) << message;
}

// The last argument names each test after its case. GoogleTest wants these names unique and made
// of letters and digits, so a new case needs such a name too.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadProjectFile,
    ::testing::Values(BadFileCase{"DeepMetadata", "c/_container.json", deep_metadata, "nesting deeper than 512 levels"},
                      BadFileCase{"DeepScripts", "c/_scripts.json", deep_scripts, "nesting deeper than 512 levels"},
                      BadFileCase{"RootDeepMetadata", "_container.json", deep_metadata, "nesting deeper"},
                      BadFileCase{"ObjectFileLinkedToADevice", "c/a/_asset.json", link_to_zero, "Not a regular file"},
                      BadFileCase{"ObjectFileIsAPipe", "c/_container.json", fifo, "Not a regular file"},
                      BadFileCase{"ScriptsFileIsAPipe", "c/_scripts.json", fifo, "Not a regular file"},
                      BadFileCase{"HugeObjectFile", "c/_container.json", huge, "larger than 64 MiB"},
                      BadFileCase{"HugeScriptsFile", "c/_scripts.json", huge, "larger than 64 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Script entries --------------------------------------------------------------------

TEST(LoadGuards, ScriptEntriesWithAPriorityOrAutorunOfTheWrongTypeAreRefused) {
  // Values that would convert easily are refused as well: 0 is no autorun and true is no priority.
  // Entries are counted from 1, and the messages spell null and true as None and True.
  struct Case {
    Json entry;
    const char* message;
  } cases[] = {
      {{{"script", "s.py"}, {"autorun", "false"}}, "The autorun of the entry 1 of "},
      {{{"script", "s.py"}, {"autorun", 0}}, "The autorun of the entry 1 of "},
      {{{"script", "s.py"}, {"autorun", nullptr}}, "must be true or false, not None"},
      {{{"script", "s.py"}, {"priority", "1"}}, "The priority of the entry 1 of "},
      {{{"script", "s.py"}, {"priority", true}}, "must be a number, not True"},
      {{{"script", "s.py"}, {"priority", nullptr}}, "must be a number, not None"},
  };
  // Each case gets a project of its own, so the bad scripts file of one cannot make the next one
  // fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.dump());
    ProjectFolder project;
    project.container("");
    project.container("c");
    const fs::path file = project.scripts("c", Json::array({c.entry}));
    try {
      LocalDB db(project.str());
      // Reached only when the load did not throw. An exception of another type passes the handler
      // below and fails the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const core::TypeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
  }
  // The counterpart that must load: a negative fraction and a whole number as priorities, and both
  // values of autorun. The script with autorun false still counts, hence two.
  ProjectFolder project;
  project.container("");
  project.scripts("", Json::array({{{"script", "a.py"}, {"priority", -1.5}, {"autorun", false}},
                                   {{"script", "b.py"}, {"priority", 2}, {"autorun", true}}}));
  EXPECT_EQ(LocalDB(project.str()).root_container()->scripts().size(), 2u);
}

// ---- Roots --------------------------------------------------------------------------

TEST(LoadGuards, FolderOpenedAsTheOtherKindIsRefusedNamingIt) {
  ProjectFolder project;
  project.container("");
  project.asset("data", {{"file", "d.csv"}});
  project.container("data/inner");  // would show as a child of the Asset
  const std::string data = project.str("data");
  // Both ways of opening a Container must refuse the Asset folder with the same words.
  EXPECT_EQ(message_of([&] { LocalDB db(data); }), "Object " + data + " is an asset, not a container.");
  EXPECT_EQ(message_of([&] { LocalContainer::open(data); }), "Object " + data + " is an asset, not a container.");
  const auto root = LocalContainer::open(project.str());
  EXPECT_EQ(message_of([&] { LocalAsset::open(project.str(), root); }),
            "Object " + project.str() + " is a container, not an asset.");
  // Opened as the right kind, the same folder works, and its relative file "d.csv" comes back as a
  // full path inside the Asset's folder.
  EXPECT_EQ(LocalAsset::open(data, root)->at("file"), project.str("data/d.csv"));
}

TEST(LoadGuards, RootMessagesNameTheFolderOrValue) {
  ProjectFolder project;
  project.container("");
  // The root folder now holds both _container.json and _asset.json, which makes the two object
  // files that the message counts.
  project.asset("");
  EXPECT_EQ(message_of([&] { LocalDB db(project.str()); }),
            "2 object file(s) found. Must have one and only one: " + project.str());
  EXPECT_EQ(message_of([&] { LocalDB db(""); }), "Invalid root '': an empty path names no folder");
  EXPECT_EQ(message_of([&] { absolute_root(""); }), "Invalid root '': an empty path names no folder");
  // The test makes no folder "x": a relative root is simply joined to the working directory.
  EXPECT_EQ(absolute_root("x"), (fs::current_path() / "x").string());
}

// ---- Folders that cannot be looked into ----------------------------------------------------

// Runs `load` as a user that mode 000 stops (root is not stopped by it);
// returns its error message, or nothing when no such user can be taken on.
std::optional<std::string> message_as_ordinary_user(const std::function<void()>& load) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  // Giving up root cannot be undone within a process, so a child does it and the tests that follow
  // keep their rights. Whatever `load` changes in memory is lost with the child; only the message
  // comes back, through the pipe.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // This marker is sent unchanged when the process is root and there is no "nobody", or when the
    // switch to it fails.
    std::string message = "\x01";  // could not become another user
    const passwd* nobody = ::getpwnam("nobody");
    // A process that is not root is already stopped by mode 000 and needs no switch. Otherwise the
    // group must change before the user, because after setuid the process no longer has the right
    // to call setgid.
    if (::geteuid() != 0 || (nobody && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0)) {
      message = message_of(load);
    }
    (void)!::write(channel[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[4096];
  // The read ends only when every write end is closed, which is why the parent has closed its own.
  // Reading comes before waitpid, since a child with a message larger than the pipe holds would
  // wait for a reader and not exit.
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, count);
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  if (message == "\x01") return std::nullopt;
  return message;
}

TEST(LoadGuards, SubFolderThatCannotBeOpenedFailsTheLoadNamingIt) {
  ProjectFolder project;
  project.container("");
  project.container("locked/inner");
  project.container("locked");
  // Everything but the locked folder open to the other user, whatever the umask.
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(project.path(), open_to_all);
  fs::permissions(project.path() / "_container.json", open_to_all);
  const fs::path locked = project.path() / "locked";
  // Locked only after the files inside it have been written, and after the folders above it were
  // opened to the other user, so this folder alone can stop the load.
  fs::permissions(locked, fs::perms::none);
  const std::optional<std::string> message = message_as_ordinary_user([&] { LocalDB db(project.str()); });
  // Given back before any check or skip can leave the test, since the fixture could not empty a
  // locked folder when it removes the project.
  fs::permissions(locked, fs::perms::owner_all);
  if (!message) GTEST_SKIP() << "Running as root without a user 'nobody' to become: mode 000 stops nothing";
  EXPECT_NE(message->find("Permission denied"), std::string::npos) << *message;
  // The brackets show that the error carries exactly this folder as its path, and not a longer
  // path that merely begins with it.
  EXPECT_NE(message->find("[" + locked.string() + "]"), std::string::npos) << *message;
}

// Makes `levels` nested Containers named `name` below `folder` through open
// folder handles, so the chain may pass the path length limit; returns the paths.
std::vector<std::string> nested_containers(const fs::path& folder, const std::string& name, int levels) {
  std::vector<std::string> paths;
  std::string path = folder.string();
  // Each step names its folder or file relative to this handle, so the system sees only one short
  // name at a time and the length of the whole path does not matter.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < levels && fd >= 0; ++level) {
    // Any failure ends the chain early and yields fewer paths than asked for, so the caller has to
    // check the count.
    if (::mkdirat(fd, name.c_str(), 0755) != 0) break;
    const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    // Only one level is held open at a time. If the folder could not be opened, fd becomes -1, the
    // next openat fails too and the loop ends with nothing left to close.
    fd = inner;
    const int file = ::openat(fd, "_container.json", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) break;
    (void)!::write(file, "{}", 2);
    ::close(file);
    // The path is kept as text only and is added after the object file was made, so each path
    // returned is a complete Container.
    path += "/" + name;
    paths.push_back(path);
  }
  if (fd >= 0) ::close(fd);
  return paths;
}

TEST(LoadGuards, FoldersPastThePathLengthLimitFailTheLoadNamingTheFirst) {
  ProjectFolder project;
  project.container("");
  // 200 characters is a valid length for one name, and each level adds 201 with its slash. 25
  // levels make 5025 characters, well past a PATH_MAX of 4096.
  const std::string name(200, 'n');
  const std::vector<std::string> chain = nested_containers(project.path(), name, 25);
  ASSERT_EQ(chain.size(), 25u);
  // The first folder whose object file's path is too long to look up.
  const auto first = std::find_if(chain.begin(), chain.end(), [](const std::string& path) {
    // PATH_MAX counts the closing NUL, so a path of exactly that many characters is already too
    // long. With a project path of 30 characters and the 16 of "/_container.json", level 20 gives
    // 4066, which fits, and level 21 gives 4267, which does not.
    return path.size() + std::string("/_container.json").size() >= PATH_MAX;
  });
  ASSERT_NE(first, chain.end());
  try {
    LocalDB db(project.str());
    ADD_FAILURE() << "loaded " << db.containers().objects().size() << " Containers";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::filename_too_long);
    // The error must name the folder, not the object file whose path was too long.
    EXPECT_EQ(e.path1().string(), *first);
  }
  // The fixture's removal goes by path; take the chain apart from inside first.
  (void)!std::system(("cd '" + project.str() + "' && rm -rf " + name).c_str());
}

// ---- Loading past unreadable files ---------------------------------------------------

// One file of the project spoilt; a reporting load lists it and keeps the rest.
struct UnreadableCase {
  const char* name;
  const char* file;       // relative to the project
  const char* text;       // written as the file; null: a folder of that name
  const char* reason;     // part of the reported reason
  // An Asset's file counts against the Container that holds the Asset: c/a/_asset.json against
  // "c". An empty text stands for the root.
  const char* container;  // the Container it counts against, relative
};

class UnreadableProjectFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableProjectFile, ReportingLoadListsItAndKeepsEverythingElse) {
  const UnreadableCase& c = GetParam();
  ProjectFolder project;
  // The root's metadata and a name for c that differs from its folder's name let the checks below
  // tell a file that was read from one that was replaced by defaults.
  project.container("", {{"metadata", {{"site", "north"}}}});
  project.container("c", {{"name", "Day one"}});
  project.scripts("c", Json::array({{{"script", "run.py"}}}));
  project.container("c/d");
  project.asset("c/a", {{"file", "a.csv"}});
  project.container("s");
  project.asset("s/b");
  const fs::path file = project.path() / c.file;
  // Cleared first because create_directory cannot put a folder where a file of that name stands.
  fs::remove(file);
  if (c.text) project.write(c.file, c.text);
  else fs::create_directory(file);

  // The default load still fails, naming the file.
  const std::string message = message_of([&] { LocalDB db(project.str()); });
  EXPECT_NE(message.find(file.string()), std::string::npos) << message;

  LocalDB db(project.str(), UnreadableFiles::report);
  // Exactly one entry, although c/d also takes metadata from the Containers above it: a bad file
  // is not listed again for the folders below.
  ASSERT_EQ(db.unreadable().size(), 1u);
  const UnreadableFile& found = db.unreadable().front();
  EXPECT_EQ(found.file, file.string());
  EXPECT_NE(found.reason.find(c.reason), std::string::npos) << found.reason;
  EXPECT_EQ(found.reason.find(project.str()), std::string::npos) << "the path is given apart: " << found.reason;
  EXPECT_EQ(found.container, project.str(c.container));

  // Every Container stays, so the statuses above and below it can be told.
  EXPECT_EQ(ids(db.containers().objects()),
            (std::vector<std::string>{project.str(), project.str("c"), project.str("c/d"), project.str("s")}));
  const auto c_container = db.find_container(project.str("c"));
  const auto d_container = db.find_container(project.str("c/d"));
  // Compares the objects themselves: c/d must hang below the very c that the database lists, even
  // when c's own file could not be read.
  EXPECT_EQ(d_container->parent(), c_container);
  const std::string file_name = fs::path(c.file).filename().string();
  // Compares the whole relative path, because the file name alone is the same for the root and for
  // c.
  const bool root_file = std::string(c.file) == "_container.json";
  // Only a spoilt root file loses the site. When c's file is the bad one, the root's metadata
  // still passes through c to c/d.
  const Json inherited = root_file ? Json::object() : Json{{"site", "north"}};
  EXPECT_EQ(d_container->inherited_metadata(), inherited);
  if (file_name == "_container.json") {
    // Read as if it held `{}`: its folder's name, what it inherits, its scripts.
    const auto holder = db.find_container(project.str(c.container));
    EXPECT_EQ(holder->at("name"), fs::path(holder->path()).filename().string());
    EXPECT_EQ(holder->inherited_metadata(), inherited);
  }
  // With the root's file spoilt, file_name is "_container.json" too, yet c's own file is sound and
  // c keeps the name "Day one". The check below would wrongly expect "c", so it is left out for
  // that case.
  if (!root_file) {
    EXPECT_EQ(c_container->at("name"), file_name == "_container.json" ? "c" : "Day one");
  }
  // Scripts are read apart from the object file: a bad _container.json leaves run.py in place, and
  // only a bad _scripts.json empties the list.
  EXPECT_EQ(c_container->scripts().size(), file_name == "_scripts.json" ? 0u : 1u);
  // An Asset whose file cannot be read is left out; the others are there.
  std::vector<std::string> assets = {project.str("c/a"), project.str("s/b")};
  // The one Asset file that the cases spoil is that of c/a, the first in the list.
  if (file_name == "_asset.json") assets.erase(assets.begin());
  EXPECT_EQ(ids(db.assets().objects()), assets);
}

// Columns count from 1, and a text that ends too soon is reported one past its last character. In
// {"name": Day} the D is character 10; {"name": "Day has 13 characters, hence column 14; a lone {
// gives column 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableProjectFile,
    ::testing::Values(
        UnreadableCase{"BadJson", "c/_container.json", "{\"name\": Day}",
                       "a word that is no JSON value (texts need double quotes) (line 1, column 10)", "c"},
        UnreadableCase{"CutShort", "c/_container.json", "{\"name\": \"Day",
                       "a text has no closing quote (line 1, column 14)", "c"},
        UnreadableCase{"NotUtf8", "c/_container.json", "{\"name\": \"\xff\"}", "the file holds bytes that are not UTF-8 text (line 1, column 11)", "c"},
        UnreadableCase{"FolderNamedAsTheFile", "c/_container.json", nullptr, "Not a regular file", "c"},
        UnreadableCase{"NotAMap", "c/_container.json", "[1]", "must hold a JSON map", "c"},
        UnreadableCase{"RootFile", "_container.json", "{", "the file ends before its JSON is complete (line 1, column 2)", ""},
        UnreadableCase{"AssetCutShort", "c/a/_asset.json", "{\"file\": ",
                       "the file ends before its JSON is complete (line 1, column 10)", "c"},
        UnreadableCase{"AssetMetadataNotAMap", "c/a/_asset.json", "{\"metadata\": 5}", "The metadata must be a map",
                       "c"},
        UnreadableCase{"ScriptsCutShort", "c/_scripts.json", "[{",
                       "the file ends before its JSON is complete (line 1, column 3)", "c"},
        UnreadableCase{"ScriptEntryNotAMap", "c/_scripts.json", "[1]", "The entry 1 must be a map", "c"}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening "inner" also reads the object file of the folder above it for metadata. That folder is
// no Container of this database, so the bad file is listed against the root that was opened.
TEST(LoadGuards, ReportingLoadListsAFileAboveTheRootAgainstTheRoot) {
  ProjectFolder project;
  project.write("_container.json", "{\"metadata\": ");
  project.container("inner", {{"metadata", {{"own", 1}}}});
  LocalDB db(project.str("inner"), UnreadableFiles::report);
  ASSERT_EQ(db.unreadable().size(), 1u);
  EXPECT_EQ(db.unreadable()[0].file, project.str("_container.json"));
  EXPECT_EQ(db.unreadable()[0].container, project.str("inner"));
  EXPECT_EQ(db.root_container()->inherited_metadata(), (Json{{"own", 1}}));
  // The unreadable file still marks its folder as part of the project, so the project root is
  // found above "inner" as usual.
  EXPECT_EQ(db.root_container()->get_project_root(), project.str());
}

TEST(LoadGuards, ReportingLoadListsAFileItMayNotOpen) {
  ProjectFolder project;
  project.container("");
  project.container("c");
  project.container("c/d");
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  // The other user must be able to enter each folder and read each object file, or more than the
  // one file locked below would fail.
  for (const char* folder : {"", "c", "c/d"}) {
    fs::permissions(project.path() / folder, open_to_all);
    fs::permissions(project.path() / folder / "_container.json", open_to_all);
  }
  const fs::path locked = project.path() / "c/_container.json";
  // Only the file is locked and its folder stays open, so this is a file to report and not a
  // folder that stops the load. It needs no unlocking afterwards: removing a file takes rights on
  // its folder, not on the file.
  fs::permissions(locked, fs::perms::none);
  // The load runs in a child process and only an error message comes back from it. The lambda
  // therefore packs its findings into a text and throws that, even when all went well.
  const std::optional<std::string> report = message_as_ordinary_user([&] {
    LocalDB db(project.str(), UnreadableFiles::report);
    std::string text = std::to_string(db.containers().objects().size());
    for (const auto& found : db.unreadable()) text += "|" + found.file + "|" + found.reason + "|" + found.container;
    throw std::runtime_error(text);
  });
  if (!report) GTEST_SKIP() << "Running as root without a user 'nobody' to become: mode 000 stops nothing";
  // The 3 counts the root, c and c/d: the Container with the locked file is still loaded.
  EXPECT_EQ(*report, "3|" + locked.string() + "|Could not read: Permission denied|" + project.str("c"));
}

// ---- Links ----------------------------------------------------------------------------

TEST(LoadGuards, EachRealFolderIsLoadedOnceHoweverManyLinksLeadToIt) {
  ProjectFolder project;
  project.container("");
  const std::vector<std::string> names = {"s0", "s1", "s2", "s3"};
  for (const auto& name : names) {
    project.container(name);
    project.asset(name + "/data");
  }
  // Every sibling links to every other one, to the root and to the others' Assets.
  for (const auto& from : names) {
    for (const auto& to : names) {
      if (from != to) {
        fs::create_directory_symlink(project.path() / to, project.path() / from / ("to-" + to));
        fs::create_directory_symlink(project.path() / to / "data", project.path() / from / ("data-" + to));
      }
    }
    // This link closes a circle: s0/up/s0/up and so on names ever longer paths to the same
    // folders, so a loader that did not remember real folders would follow it until some limit
    // stopped it.
    fs::create_directory_symlink(project.path(), project.path() / from / "up");
  }
  LocalDB db(project.str());
  const auto containers = ids(db.containers().objects());
  const auto assets = ids(db.assets().objects());
  // The root and four siblings make five Containers, and one data folder in each sibling makes
  // four Assets. The 28 links add nothing.
  ASSERT_EQ(containers.size(), 5u);
  ASSERT_EQ(assets.size(), 4u);
  // A folder may be loaded under a path that goes through a link, so the ids alone do not prove
  // that the folders differ. Resolved to their real paths, the 5 and 4 must still be 9 distinct
  // folders.
  std::set<fs::path> real;
  for (const auto& id : containers) real.insert(fs::canonical(id));
  for (const auto& id : assets) real.insert(fs::canonical(id));
  EXPECT_EQ(real.size(), 9u);
}

}  // namespace
}  // namespace dorv::store
