/*
 * Checks that an atomic write either puts the new text in place or leaves the target as it was,
 * and that no temporary file stays behind. The tests use a folder of their own, and several count
 * its entries at the end, since a leftover shows as one entry too many. Failures come from real
 * conditions, such as a missing folder or a folder in the file's place. One test forks several
 * writers of the same file to check that they do not disturb each other.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace {
using dorv::test::TempFolder;

// Counts direct children only, without going into subfolders. The iterator is single-pass, so each
// call opens the folder anew.
std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}
}  // namespace

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporaryFile) {
  TempFolder dir;
  fs::path target = dir.path() / "_asset.json";
  dorv::core::write_file_atomic(target, "old");
  // The first write creates the file and this one replaces it, so both situations are covered.
  dorv::core::write_file_atomic(target, "new");
  EXPECT_EQ(dorv::core::read_file(target), "new");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicWrite, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempFolder dir;
  fs::path target = dir.path() / "target";
  fs::create_directory(target);  // renaming a file over a folder fails
  fs::path inside = target / "keep";
  dorv::core::write_file_atomic(inside, "kept");
  EXPECT_ANY_THROW(dorv::core::write_file_atomic(target, "lost"));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(dorv::core::read_file(inside), "kept");
  // Only the folder named target counts here; the file keep lies one level below.
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicWrite, MissingFolderIsAnError) {
  TempFolder dir;
  EXPECT_ANY_THROW(dorv::core::write_file_atomic(dir.path() / "nope" / "x.json", "x"));
}

// The temporary file is ours: a failure at any step names the file asked for.
TEST(AtomicWrite, FailureNamesTheTargetAndTheReasonNotTheTemporaryFile) {
  TempFolder dir;
  fs::create_directory(dir.path() / "folder");
  const struct {
    fs::path target;
    std::errc reason;
  } cases[] = {
      {dir.path() / "nope" / "x.json", std::errc::no_such_file_or_directory},  // creating the temporary file
      {dir.path() / "folder", std::errc::is_a_directory},                      // renaming it over the target
  };
  for (const auto& c : cases) {
    try {
      dorv::core::write_file_atomic(c.target, "x");
      ADD_FAILURE() << c.target;
    } catch (const dorv::core::OsError& error) {
      const std::string text = error.what();
      // Equality of error codes compares the category as well as the number, so the error must
      // carry the generic category that make_error_code gives.
      EXPECT_EQ(error.code(), std::make_error_code(c.reason)) << text;
      // Searching backwards from position 0 can match only there, which makes this a test of how
      // the text starts.
      EXPECT_EQ(text.rfind("Cannot write " + c.target.string() + ": ", 0), 0u) << text;
      EXPECT_EQ(text.find(".tmp"), std::string::npos) << text;
    }
  }
}

// Processes forked after a write (as Python's multiprocessing forks scripts)
// must not pick the same temporary files.
TEST(AtomicWrite, ForkedWritersOfOneFileNeverShareATemporaryFile) {
  TempFolder dir;
  const fs::path target = dir.path() / "_asset.json";
  // Writing once before the forks gives the children a copy of whatever state the writer keeps
  // between calls.
  dorv::core::write_file_atomic(target, "parent");
  constexpr int writers = 4;
  std::vector<pid_t> children;
  for (int i = 0; i < writers; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child cannot report through the parent's test framework, so it counts failures and
      // passes them on as its exit status. Leaving with _exit skips destructors, so the child's
      // copy of dir does not run its own.
      int failed = 0;
      const std::string text = "writer " + std::to_string(i);
      for (int n = 0; n < 200; ++n) {
        try {
          dorv::core::write_file_atomic(target, text);
          // Another child may have written in between, so only the common start is compared. The
          // text "parent" cannot appear any more, as this child has already replaced it.
          if (dorv::core::read_file(target).rfind("writer ", 0) != 0) ++failed;
        } catch (const std::exception&) {
          ++failed;
        }
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal must
    // fail the first half.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid;
  }
  EXPECT_EQ(entries(dir.path()), 1u);
}

// The file system would read the path only up to the NUL, which names another file.
TEST(AtomicWrite, PathWithANulCharacterIsRefused) {
  TempFolder dir;
  // The explicit length is needed: built from the literal alone, the string would end at the NUL
  // and name the file a.
  EXPECT_THROW(dorv::core::write_file_atomic(dir.path() / std::string("a\0b", 3), "x"), dorv::core::ValueError);
  EXPECT_EQ(entries(dir.path()), 0u);
}
