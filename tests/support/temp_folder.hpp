#pragma once
// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes. Its path is resolved (no links), as
// ids and stored paths are compared resolved.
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

  // Writes `text` as the whole file at `relative` (folders made as needed)
  // and returns its path.
  std::filesystem::path write(const std::filesystem::path& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// Writes `text` as the whole file (binary, no newline translation).
void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace dorv::test
