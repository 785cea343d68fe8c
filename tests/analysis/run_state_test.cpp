// What incremental runs compare: folder snapshots (what is in, what is left
// out, digests that agree however the folder is reached), the state file,
// and files that cannot be read as reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "../store/project_fixture.hpp"
#include "analysis/content_digest.hpp"
#include "analysis/file_snapshot.hpp"
#include "analysis/run_state.hpp"
#include "core/errors.hpp"

namespace dorv::analysis {
namespace {

namespace fs = std::filesystem;
using store::testing::ProjectFolder;

// A range is a half-open pair of indexes into the snapshot's one list of files: begin is included,
// end is not.
std::vector<std::string> paths(const FolderSnapshot& snapshot, const FolderSnapshot::Range& range) {
  std::vector<std::string> out;
  for (std::size_t i = range.begin; i < range.end; ++i) out.push_back(snapshot.files[i].path);
  return out;
}

TEST(FileSnapshot, ListsFilesBelowLeavesOutDotAndLogFoldersAndFollowsFolderLinksButNotBackUp) {
  // Everything is written at the top first and then moved into "root", which leaves "outside"
  // beside the walked folder as a target for the link.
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
  // Followed, this link would never end: site/up/site/up and so on.
  fs::create_directory_symlink(root, root / "site" / "up");               // back up: not followed

  // One walk serves both folders: each gets its own range over the same list, and the range of
  // "site" lies inside that of the root.
  const FolderSnapshot snapshot = snapshot_folder(root.string(), "", {"", "site"});
  const auto& all = snapshot.folders.at("");
  // The order is part of the check: the root's own files, then the real folder, then what the link
  // leads to, although "out" sorts before "site".
  EXPECT_EQ(paths(snapshot, all),
            (std::vector<std::string>{".hidden-file", "a.txt", "site/b.csv", "site/deep/c.csv", "out/z.txt"}));
  const auto& site = snapshot.folders.at("site");
  EXPECT_EQ(paths(snapshot, site), (std::vector<std::string>{"site/b.csv", "site/deep/c.csv"}));
  // Index 2 is site/b.csv, whose content "22" is two bytes long.
  EXPECT_EQ(snapshot.files[2].size, 2);
  EXPECT_GT(snapshot.files[2].mtime_ns, 0);
  EXPECT_NE(snapshot.files[2].inode, 0u);

  // A folder's stamps are the same from the root's walk and from its own.
  const std::vector<FileStamp> from_root(snapshot.files.begin() + static_cast<std::ptrdiff_t>(site.begin),
                                         snapshot.files.begin() + static_cast<std::ptrdiff_t>(site.end));
  // The second argument is the prefix for the paths, so this walk also yields "site/b.csv" and not
  // "b.csv". Without it the stamps could not be equal.
  EXPECT_EQ(snapshot_folder((root / "site").string(), "site").files, from_root);

  // A dot-folder is not looked into.
  folder.write("root/site/.cache/x", "still left out, longer");
  EXPECT_EQ(snapshot_folder((root / "site").string(), "site").files, from_root);
}

TEST(ContentDigest, FollowsTheBytesAndSamplesLargeFiles) {
  ProjectFolder folder;
  const DigestLimits whole;
  const std::string a = folder.write("a.csv", "t,v\n1,2\n").string();
  const std::string b = folder.write("copy/a.csv", "t,v\n1,2\n").string();
  // The path has no part in the digest, so a copy in another folder counts as the same content.
  EXPECT_EQ(file_digest(a, whole), file_digest(b, whole)) << "same bytes, another file";
  folder.write("copy/a.csv", "t,v\n1,3\n");
  EXPECT_NE(file_digest(a, whole), file_digest(b, whole));
  EXPECT_EQ(file_digest(folder.str("gone.csv"), whole), missing_digest);
  // An empty file was read successfully, so its digest must differ from the value that stands for
  // not known.
  EXPECT_NE(file_digest(folder.write("empty", "").string(), whole), unknown_digest);
  EXPECT_EQ(digest_from_text(digest_text(file_digest(a, whole))), file_digest(a, whole));
  // The text has 16 characters, as many as content_hash returns, so a check of the length alone
  // would not refuse it.
  EXPECT_EQ(digest_from_text("not hex at all!!"), unknown_digest);

  // Above the limit only sampled blocks count: a change inside one is seen,
  // and a change of size always is.
  const DigestLimits sampled{1024, 16, 4};
  std::string big(4096, 'x');
  const std::string file = folder.write("big.bin", big).string();
  const std::uint64_t first = file_digest(file, sampled);
  // The same bytes give another digest under other limits, so digests can be compared only when
  // they were taken with the same limits.
  EXPECT_NE(first, file_digest(file, whole));
  big[0] = 'y';
  folder.write("big.bin", big);
  EXPECT_NE(file_digest(file, sampled), first) << "the first block is sampled";
  folder.write("big.bin", big + "z");
  EXPECT_NE(file_digest(file, sampled), first);
}

TEST(Digests, ReadAFileOnlyWhenItsStampChangedAndNoteWhatProvedUnchanged) {
  ProjectFolder folder;
  folder.write("p/a.csv", "1,2\n");
  folder.write("p/b.csv", "3,4\n");
  const std::string project = folder.str("p");
  const FolderSnapshot snapshot = snapshot_folder(project, "");
  RunState state;
  {
    // The state is passed by pointer: what is recorded into it below is what the second Digests
    // finds.
    Digests first(project, &state);
    std::vector<DigestedStamp> files;
    for (const FileStamp& stamp : snapshot.files) files.push_back({stamp, first.of(stamp)});
    // Nothing is recorded yet, so both files have to be read.
    EXPECT_EQ(first.reads(), 2u);
    state.record_success("", {{"s.py", "00"}}, files);
  }
  // A fresh object, whose count starts at zero and which has no results of its own. The stamps can
  // be matched only against the state.
  Digests again(project, &state);
  for (const FileStamp& stamp : snapshot.files) again.of(stamp);
  EXPECT_EQ(again.reads(), 0u) << "unchanged stamps are not read";

  // A new stamp with the same bytes (a copy): read once, same digest, refreshed.
  FileStamp moved = snapshot.files[0];
  moved.mtime_ns += 1000;
  EXPECT_EQ(again.of(moved), state.files.at("a.csv").digest);
  // The repeated call has to be answered from memory: the count stays at one read, and only one
  // refreshed entry is noted.
  again.of(moved);
  EXPECT_EQ(again.reads(), 1u);
  ASSERT_EQ(again.refreshed().size(), 1u);
  // Storing the new stamp lets a later comparison match it without another read; the digest stays
  // as it was.
  state.refresh(again.refreshed()[0]);
  EXPECT_EQ(state.files.at("a.csv").mtime_ns, moved.mtime_ns);
}

TEST(FileSnapshot, ContentHashFollowsTheBytes) {
  ProjectFolder folder;
  const std::string script = folder.write("s.py", "print(1)\n").string();
  const std::string before = content_hash(script);
  EXPECT_EQ(before.size(), 16u);
  EXPECT_EQ(content_hash(script), before);
  folder.write("s.py", "print(2)\n");
  EXPECT_NE(content_hash(script), before);
  // A missing file gives this word and no exception. With 7 letters it cannot be mistaken for a
  // 16-character hash.
  EXPECT_EQ(content_hash(folder.str("gone.py")), "missing");
}

TEST(RunStateFile, RoundTripsAndRefusesWhatItCannotRead) {
  ProjectFolder folder;
  // A missing file is a normal start and gives an empty state, unlike a file that exists but
  // cannot be read, which throws further down.
  EXPECT_TRUE(RunState::load(folder.str()).containers.empty()) << "no file yet: nothing recorded";
  folder.write("site/a.csv", "1");
  const FolderSnapshot snapshot = snapshot_folder(folder.str("site"), "site");
  RunState state;
  std::vector<DigestedStamp> files;
  // A made-up digest in place of the file's real one, so that the checks below can name the exact
  // value.
  for (const FileStamp& stamp : snapshot.files) files.push_back({stamp, 0x1234});
  state.record_success("site", {{"scripts/qc.py", "00000000000000ff"}}, files);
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
  // With a single file below the Container, the tree hash equals that file's entry hash, made from
  // its root-relative path and its digest.
  EXPECT_EQ(qc.tree, entry_hash("site/a.csv", 0x1234));
  EXPECT_FALSE(qc.failed);
  EXPECT_TRUE(loaded.containers.at("").at("scripts/agg.py").failed);
  EXPECT_EQ(loaded.files.at("site/a.csv"), state.files.at("site/a.csv"));
  EXPECT_EQ(loaded.files.at("site/a.csv").digest, 0x1234u);

  // In turn: broken JSON, a list in place of a map, an unknown version, containers of the wrong
  // type, a file entry with too few values, and 600 brackets that are never closed.
  const std::vector<std::string> unreadable = {
      "{not json", "[]", R"({"version": 99})", R"({"version": 2, "containers": 3})",
      R"({"version": 2, "containers": {}, "files": {"a": [1, 2]}})", std::string(600, '[')};
  for (const std::string& text : unreadable) {
    folder.write(".dorv/state.json", text);
    const std::string message = store::testing::message_of([&] { RunState::load(folder.str()); });
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // message begins with the text.
    EXPECT_EQ(message.rfind("The run state " + folder.str(".dorv/state.json") + " cannot be read", 0), 0u)
        << text << ": " << message;
  }
}

// The root itself becomes the empty text, and paths outside it stay absolute. "/p/rootless" begins
// with the same characters as the root but is not below it, which a plain prefix comparison would
// get wrong.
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
  // The text breaks off after 12 characters, so the expected message points at column 13, just
  // past the end.
  folder.write("a/a1/_scripts.json", "[{\"script\": ");
  folder.write("b/_container.json", "{]");
  folder.scripts("b", scripts);
  folder.container("b/b1");
  folder.scripts("b/b1", scripts);
  // In this mode the two broken files do not stop the project from opening; they come back as
  // reasons in the status.
  auto db = std::make_shared<const store::LocalDB>(folder.str(), store::UnreadableFiles::report);
  std::map<std::string, std::string> reasons;
  for (const auto& status : changed_status(db, folder.str(), RunState{}, std::nullopt)) {
    // A Container without a reason would show as "-"; none is expected here, since nothing has
    // run.
    reasons[status.relative] = status.reason ? status.reason->kind + ": " + status.reason->path : "-";
  }
  const std::string never = "never run: s.py";  // relative to the root
  // The root reports its own script before any child, and "b" reports its broken file although its
  // script never ran either. Only "a", which has no scripts, takes its reason from the child. The
  // map is sorted by path, so the order in which the statuses arrive is not checked.
  EXPECT_EQ(reasons, (std::map<std::string, std::string>{
                         {"", never},
                         {"a", "child out of date: a/a1"},
                         {"a/a1",
                          "cannot be read: a/a1/_scripts.json: the file ends before its JSON is complete (line 1, "
                          "column 13)"},
                         {"b",
                          "cannot be read: b/_container.json: unexpected ']' (line 1, column 2)"},
                         {"b/b1", never},
                     }));
}

}  // namespace
}  // namespace dorv::analysis
