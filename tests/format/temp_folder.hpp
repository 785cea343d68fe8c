/*
 * Creates a randomly named folder under the system's temporary directory, fills it on request and
 * removes it with everything inside when the object goes.
 */
#pragma once
// A throw-away folder for one test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace dorv::format::testing {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    path_ = fs::temp_directory_path() / ("dorv_format_" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(path_);
    // Resolves links in the temporary directory's own path, so it compares equal to paths the
    // tested code has resolved.
    path_ = fs::canonical(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

  // Writes a file (folders made as needed) and returns its path.
  fs::path write(const fs::path& relative, const std::string& text) const {
    const fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  fs::path path_;
};

}  // namespace dorv::format::testing
