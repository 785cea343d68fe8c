#pragma once
// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
#include <filesystem>
#include <string>

namespace dorv::test {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "dorv-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `text` as the whole file (binary, no newline translation).
void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace dorv::test
