// Bringing an Asset's data file into its folder: the Asset file is written
// only once the data file is complete; a failed or stopped copy or move
// leaves the disk as it was; sparse files stay sparse.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/dorv_error.hpp"
#include "controller/resource_ops.hpp"
#include "core/deferred_signals.hpp"
#include "core/json.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
namespace fs = std::filesystem;

// Failures are judged by the full listing of a folder, so a partial file left behind under any
// name is noticed.
class DataFile : public testing::TempProject {
 protected:
  std::vector<std::string> entries(const std::string& path) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A file of `size` bytes, all of them written (no holes).
  std::string dense(const std::string& relative, std::size_t size) const {
    // Real bytes matter to the callers: copying them takes real writes, which a size limit can cut
    // short.
    return write(relative, std::string(size, 'x'));
  }
};

// Returns the space allocated on disk, which for a file with holes is far below its size. On Linux
// the unit is 512 bytes. ASSERT can not be used in a function that returns a value; should stat
// fail, the zeroed structure gives 0.
blkcnt_t blocks(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_blocks;
}

TEST_F(DataFile, CopiesKeepHoles) {
  const std::string p = container("p");
  const std::string source = at("raw/sparse.bin");
  fs::create_directories(at("raw"));
  {
    // The enclosing block closes the stream, so the four bytes are in the file before its size is
    // changed.
    std::ofstream out(source, std::ios::binary);
    out << "head";
  }
  fs::resize_file(source, 1ull << 30);  // 1 GiB, a hole but for the first block
  // The check is made on the source first. Where the file system fills holes, a full copy would
  // say nothing about the copying code.
  if (blocks(source) > 1024) GTEST_SKIP() << "this file system keeps no holes";
  const std::string id = add_asset(p, "sparse", {{"file", source}}, MoveAssetFile::copy);
  const std::string copy = id + "/sparse.bin";
  EXPECT_EQ(fs::file_size(copy), 1ull << 30);
  // 1024 units of 512 bytes are 512 KiB, against 1 GiB of apparent size. The size check above and
  // this one belong together: the copy must be full length and still nearly empty on disk.
  EXPECT_LE(blocks(copy), 1024) << "the copy allocated its holes";
  std::ifstream in(copy, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  // Guards the other side: a copy made of nothing but holes would pass the two size checks.
  EXPECT_EQ(head, "head");
  EXPECT_EQ(entries(id), (std::vector<std::string>{"_asset.json", "sparse.bin"}));
}

// A full disk, as a file size limit: the write fails part way.
void limit_file_size(rlim_t bytes) {
  // By default this signal ends the process. Ignored, it lets the write past the limit return an
  // error, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  // Both the soft and the hard limit are lowered, and an ordinary process can not raise the hard
  // one again. Call it only in the child of a death test.
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(DataFile, AFailedCopyLeavesNothingAndTheSourceAsItWas) {
  const std::string p = container("p");
  // 1 MiB against the 64 KiB limit below: the copy gets started and fails well before its end.
  const std::string source = dense("raw/day.csv", 1 << 20);
  const std::string plain = folder("p/plain");
  // The block runs in a child process, so the limit does not reach the test itself. Both work on
  // the same disk, which the parent inspects afterwards. The exit codes 2 and 3 tell which of the
  // two calls wrongly succeeded.
  EXPECT_EXIT(
      {
        limit_file_size(64 * 1024);
        try {
          add_asset(p, "day", {{"file", source}}, MoveAssetFile::copy);
          std::_Exit(2);
        } catch (const std::exception&) {
        }
        try {
          to_asset(plain, {{"file", source}}, MoveAssetFile::copy);
          std::_Exit(3);
        } catch (const std::exception&) {
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(entries(p), (std::vector<std::string>{"_container.json", "plain"}));
  // The folder existed before the call, so it has to remain, but empty.
  EXPECT_EQ(entries(plain), std::vector<std::string>{});
  EXPECT_EQ(fs::file_size(source), 1u << 20);
}

TEST_F(DataFile, AStoppedCopyLeavesNothingThenTheSignalEndsTheProgram) {
  const std::string p = container("p");
  const std::string source = dense("raw/day.csv", 1 << 20);
  EXPECT_EXIT(
      {
        const core::DeferredSignals deferred;
        std::raise(SIGINT);  // held back until the copy looks
        try {
          add_asset(p, "day", {{"file", source}}, MoveAssetFile::copy);
          std::_Exit(2);
        } catch (const core::Interrupted& e) {
          // On the expected path nothing calls _Exit: leaving the block destroys deferred, and the
          // child must then die of the held signal. An exit with 2 or 3 therefore fails the test.
          if (std::string(e.what()).find("was interrupted") == std::string::npos) std::_Exit(3);
        }
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(entries(p), (std::vector<std::string>{"_container.json"}));
  EXPECT_EQ(fs::file_size(source), 1u << 20);
}

// Another file system for the source, where the test machine has one.
std::string other_file_system_folder(const fs::path& here) {
  struct stat ours {
  }, theirs{};
  if (::stat(here.c_str(), &ours) != 0) return {};
  for (const char* candidate : {"/dev/shm", "/run/user"}) {
    // A different device number means a different file system, where a plain rename can not work
    // and a move has to copy and then delete.
    if (::stat(candidate, &theirs) == 0 && theirs.st_dev != ours.st_dev && ::access(candidate, W_OK) == 0) {
      // The process id keeps test runs going on at the same time out of each other's folder.
      const fs::path folder = fs::path(candidate) / ("dorv_data_file_" + std::to_string(::getpid()));
      fs::create_directories(folder);
      return folder.string();
    }
  }
  return {};
}

TEST_F(DataFile, AMoveAcrossFileSystemsKeepsTheSourceUntilTheCopyIsComplete) {
  const std::string elsewhere = other_file_system_folder(root_);
  if (elsewhere.empty()) GTEST_SKIP() << "no second file system to move from";
  // The folder lies outside the temporary project, so it needs its own removal. A destructor does
  // it on every way out of the test, and the error_code form keeps it from throwing.
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } cleanup{elsewhere};
  const std::string p = container("p");
  const std::string source = elsewhere + "/day.csv";
  // The stream is a temporary and closes at the end of the statement, so the whole file is written
  // before the move begins.
  std::ofstream(source, std::ios::binary) << std::string(1 << 20, 'y');

  EXPECT_EXIT(
      {
        limit_file_size(64 * 1024);
        try {
          add_asset(p, "day", {{"file", source}}, MoveAssetFile::move);
        } catch (const std::exception&) {
          std::_Exit(0);
        }
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(entries(p), (std::vector<std::string>{"_container.json"}));
  EXPECT_EQ(fs::file_size(source), 1u << 20);

  // The same move without the limit, which applied to the child alone. It also shows that the
  // failed attempt left nothing in the way of the name day.
  const std::string id = add_asset(p, "day", {{"file", source}}, MoveAssetFile::move);
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(fs::file_size(id + "/day.csv"), 1u << 20);
  EXPECT_EQ(read_json(id + "/_asset.json")["file"], "day.csv");
}

// Another Asset's data file is never moved away from it, whatever form that
// Asset records it in; a copy, or a move of a file no Asset uses, goes ahead.
TEST_F(DataFile, AMoveOfAnotherAssetsFileIsRefusedNamingIt) {
  struct Case {
    const char* what;
    const char* recorded;  // the first Asset's "file"
    const char* moved;     // relative to the project
    MoveAssetFile how;
    bool make;  // to_asset on a plain folder rather than add_asset
    bool refused;
    const char* first = "p/first";  // where the first Asset lies
  };
  const Case cases[] = {
      {"relative form", "../raw/day.csv", "raw/day.csv", MoveAssetFile::move, false, true},
      {"absolute form", "", "raw/day.csv", MoveAssetFile::move, false, true},
      {"root form", "root:/raw/day.csv", "raw/day.csv", MoveAssetFile::move, false, true},
      {"a file in its data folder", "../raw", "raw/day.csv", MoveAssetFile::move, false, true},
      {"made from a plain folder", "../raw/day.csv", "raw/day.csv", MoveAssetFile::move, true, true},
      {"copy", "../raw/day.csv", "raw/day.csv", MoveAssetFile::copy, false, false},
      {"a free file", "../raw/day.csv", "raw/free.csv", MoveAssetFile::move, false, false},
      // Below a plain folder no Asset is read: the project holds none there.
      {"outside the project", "../day.csv", "raw/day.csv", MoveAssetFile::move, false, false, "p/raw/old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rebuilt for each case, as an earlier one may have moved day.csv or free.csv away.
    fs::remove_all(at("p"));
    const std::string p = container("p");
    const std::string day = write("p/raw/day.csv", "1,2\n");
    write("p/raw/free.csv", "3,4\n");
    // The absolute path is known only at run time, so the case for it holds no text and gets the
    // path here.
    const std::string recorded = *c.recorded ? c.recorded : day;
    asset(c.first, {{"name", "first run"}, {"file", recorded}});
    const std::string plain = folder("p/second");
    const std::string source = at("p/" + std::string(c.moved));
    try {
      if (c.make) {
        to_asset(plain, {{"file", source}}, c.how, PathType::relative, p);
      } else {
        add_asset(p, "added", {{"file", source}}, c.how, PathType::relative, p);
      }
      EXPECT_FALSE(c.refused) << "the move went ahead";
    } catch (const DorvError& e) {
      EXPECT_TRUE(c.refused) << e.what();
      const std::string text = e.what();
      // The message has to name the Asset that uses the file, both by its name property and by its
      // folder.
      EXPECT_NE(text.find("\"first run\""), std::string::npos) << text;
      EXPECT_NE(text.find(at("p/first")), std::string::npos) << text;
    }
    if (c.refused) {
      EXPECT_EQ(read(source), c.moved == std::string("raw/day.csv") ? "1,2\n" : "3,4\n");
      EXPECT_FALSE(fs::exists(at("p/added")));
      EXPECT_EQ(entries(plain), std::vector<std::string>{});
    } else {
      // Each case that goes ahead uses add_asset, so the file is looked for under p/added and not
      // in the plain folder.
      const std::string placed = at("p/added/" + fs::path(source).filename().string());
      EXPECT_TRUE(fs::exists(placed));
      EXPECT_EQ(fs::exists(source), c.how == MoveAssetFile::copy);
    }
    // In the remaining case, the one outside the project, day.csv itself was moved away and can
    // not be read here. Wrapping the literal in std::string compares text and not pointers.
    if (c.moved != std::string("raw/day.csv") || c.how == MoveAssetFile::copy || c.refused) {
      EXPECT_EQ(read(day), "1,2\n");
    }
  }
}

}  // namespace
}  // namespace dorv::controller
