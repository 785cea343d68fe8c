// What incremental runs compare: folder snapshots (what is in, what is left
// out, digests that agree however the folder is reached), the state file,
// and files that cannot be read as reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "../store/project_fixture.hpp"
#include "analysis/file_snapshot.hpp"
#include "analysis/run_state.hpp"
#include "core/errors.hpp"

namespace dorv::analysis {
namespace {

namespace fs = std::filesystem;
using store::testing::ProjectFolder;

std::vector<std::string> paths(const FolderSnapshot& snapshot, const FolderSnapshot::Range& range) {
  std::vector<std::string> out;
  for (std::size_t i = range.begin; i < range.end; ++i) out.push_back(snapshot.files[i].path);
  return out;
}

TEST(FileSnapshot, ListsFilesBelowLeavesOutDotAndLogFoldersAndFollowsFolderLinksButNotBackUp) {
  ProjectFolder folder;
  folder.write("a.txt", "1");
  folder.write(".hidden-file", "kept: only folders are left out");
  folder.write(".dorv/state.json", "{}");
  folder.write("site/b.csv", "22");
  folder.write("site/deep/c.csv", "333");
  folder.write("site/.cache/x", "left out");
  folder.write("logs/2026-01-01T10-00-00/.dorv-run.json", "{}");
  folder.write("logs/2026-01-01T10-00-00/site/qc.log", "a run's log folder is left out");
  folder.write("outside/z.txt", "4444");
  fs::create_directories(folder.path() / "root");
  const fs::path root = folder.path() / "root";
  for (const char* name : {"a.txt", ".hidden-file", ".dorv", "site", "logs"}) {
    fs::rename(folder.path() / name, root / name);
  }
  fs::create_directory_symlink(folder.path() / "outside", root / "out");  // outside: followed
  fs::create_directory_symlink(root, root / "site" / "up");               // back up: not followed

  const FolderSnapshot snapshot = snapshot_folder(root.string(), "", {"", "site"});
  const auto& all = snapshot.folders.at("");
  EXPECT_EQ(paths(snapshot, all),
            (std::vector<std::string>{".hidden-file", "a.txt", "site/b.csv", "site/deep/c.csv", "out/z.txt"}));
  const auto& site = snapshot.folders.at("site");
  EXPECT_EQ(paths(snapshot, site), (std::vector<std::string>{"site/b.csv", "site/deep/c.csv"}));
  EXPECT_EQ(snapshot.files[2].size, 2);
  EXPECT_GT(snapshot.files[2].mtime_ns, 0);

  // The digest of a folder is the same from the root's walk and from its own.
  EXPECT_EQ(site.digest, digest_of(snapshot.files, site.begin, site.end));
  EXPECT_EQ(all.digest, digest_of(snapshot.files, all.begin, all.end));
  const FolderSnapshot own = snapshot_folder((root / "site").string(), "site");
  EXPECT_EQ(own.folders.at("site").digest, site.digest);

  // Any change of a stamp changes the digest; touching a dot-folder does not.
  folder.write("root/site/.cache/x", "still left out, longer");
  EXPECT_EQ(snapshot_folder((root / "site").string(), "site").folders.at("site").digest, site.digest);
  folder.write("root/site/deep/c.csv", "4444");
  EXPECT_NE(snapshot_folder((root / "site").string(), "site").folders.at("site").digest, site.digest);
}

TEST(FileSnapshot, ContentHashFollowsTheBytes) {
  ProjectFolder folder;
  const std::string script = folder.write("s.py", "print(1)\n").string();
  const std::string before = content_hash(script);
  EXPECT_EQ(before.size(), 16u);
  EXPECT_EQ(content_hash(script), before);
  folder.write("s.py", "print(2)\n");
  EXPECT_NE(content_hash(script), before);
  EXPECT_EQ(content_hash(folder.str("gone.py")), "missing");
}

TEST(RunStateFile, RoundTripsAndRefusesWhatItCannotRead) {
  ProjectFolder folder;
  EXPECT_TRUE(RunState::load(folder.str()).containers.empty()) << "no file yet: nothing recorded";
  folder.write("site/a.csv", "1");
  const FolderSnapshot snapshot = snapshot_folder(folder.str("site"), "site");
  const auto& range = snapshot.folders.at("site");
  RunState state;
  state.record_success("site", {{"scripts/qc.py", "00000000000000ff"}}, snapshot.files, range.begin, range.end,
                       range.digest);
  state.record_failure("", {"scripts/agg.py"});
  state.save(folder.str());
  std::vector<std::string> written;  // no temporary file left beside it
  for (const auto& entry : fs::directory_iterator(folder.path() / ".dorv")) {
    written.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(written, std::vector<std::string>{"state.json"});

  const RunState loaded = RunState::load(folder.str());
  const ScriptRecord& qc = loaded.containers.at("site").at("scripts/qc.py");
  EXPECT_EQ(qc.hash, "00000000000000ff");
  EXPECT_EQ(qc.tree, range.digest);
  EXPECT_FALSE(qc.failed);
  EXPECT_TRUE(loaded.containers.at("").at("scripts/agg.py").failed);
  EXPECT_EQ(loaded.files.at("site/a.csv").first, 1);

  for (const char* text : {"{not json", "[]", R"({"version": 99})", R"({"version": 1, "containers": 3})"}) {
    folder.write(".dorv/state.json", text);
    const std::string message = store::testing::message_of([&] { RunState::load(folder.str()); });
    EXPECT_EQ(message.rfind("The run state " + folder.str(".dorv/state.json") + " cannot be read", 0), 0u)
        << text << ": " << message;
  }
}

TEST(RunStateFile, RelativePathsAreTakenAgainstTheRoot) {
  const struct {
    const char* path;
    const char* relative;
  } cases[] = {{"/p/root", ""},
               {"/p/root/site/day1", "site/day1"},
               {"/p/other/s.py", "/p/other/s.py"},
               {"/p/rootless", "/p/rootless"}};
  for (const auto& c : cases) EXPECT_EQ(relative_to_root("/p/root", c.path), c.relative) << c.path;
}

// root (scripts) > a (none) > a1 (scripts it cannot read); root > b (scripts,
// its file cannot be read) > b1 (scripts); nothing ran yet.
TEST(UnreadableStatus, TheFileIsItsContainersReasonFirstAndTheOthersKeepTheirs) {
  ProjectFolder folder;
  folder.write("s.py", "pass\n");
  const core::Json scripts = core::Json::array({{{"script", folder.str("s.py")}}});
  folder.container("");
  folder.scripts("", scripts);
  folder.container("a");
  folder.container("a/a1");
  folder.write("a/a1/_scripts.json", "[{\"script\": ");
  folder.write("b/_container.json", "{]");
  folder.scripts("b", scripts);
  folder.container("b/b1");
  folder.scripts("b/b1", scripts);
  auto db = std::make_shared<const store::LocalDB>(folder.str(), store::UnreadableFiles::report);
  std::map<std::string, std::string> reasons;
  for (const auto& status : changed_status(db, folder.str(), RunState{}, std::nullopt)) {
    reasons[status.relative] = status.reason ? status.reason->kind + ": " + status.reason->path : "-";
  }
  const std::string never = "never run: s.py";  // relative to the root
  EXPECT_EQ(reasons, (std::map<std::string, std::string>{
                         {"", never},
                         {"a", "child out of date: a/a1"},
                         {"a/a1",
                          "cannot be read: a/a1/_scripts.json: parse error at byte 13: syntax error while "
                          "parsing value - unexpected end of input; expected '[', '{', or a literal at line 1, "
                          "column 13"},
                         {"b",
                          "cannot be read: b/_container.json: parse error at byte 2: syntax error while parsing "
                          "object key - unexpected ']'; expected string literal at line 1, column 2"},
                         {"b/b1", never},
                     }));
}

}  // namespace
}  // namespace dorv::analysis
