#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/atomic_write.hpp"
#include "core/json.hpp"

namespace fs = std::filesystem;

namespace {
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("dorv-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}
}  // namespace

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  fs::path target = dir.path / "_asset.json";
  dorv::core::write_file_atomic(target, "old");
  dorv::core::write_file_atomic(target, "new");
  EXPECT_EQ(dorv::core::read_file(target), "new");
  EXPECT_EQ(entries(dir.path), 1u);
}

TEST(AtomicWrite, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  fs::path target = dir.path / "target";
  fs::create_directory(target);  // renaming a file over a folder fails
  fs::path inside = target / "keep";
  dorv::core::write_file_atomic(inside, "kept");
  EXPECT_ANY_THROW(dorv::core::write_file_atomic(target, "lost"));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(dorv::core::read_file(inside), "kept");
  EXPECT_EQ(entries(dir.path), 1u);
}

TEST(AtomicWrite, MissingFolderIsAnError) {
  TempDir dir;
  EXPECT_ANY_THROW(dorv::core::write_file_atomic(dir.path / "nope" / "x.json", "x"));
}
