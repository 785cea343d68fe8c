/*
 * Makes a randomly named folder, hands out files below it, and deletes the whole tree on
 * destruction.
 */
#include "support/temp_folder.hpp"

#include <fstream>
#include <random>

namespace dorv::test {

TempFolder::TempFolder(const std::string& prefix) {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
  // Canonical fails on a path that does not exist, so the folder is created first.
  path_ = std::filesystem::canonical(path_);
}

TempFolder::~TempFolder() {
  // With an error code, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(const std::filesystem::path& relative, const std::string& text) const {
  const std::filesystem::path file = path_ / relative;
  // An output stream does not create missing parent folders.
  std::filesystem::create_directories(file.parent_path());
  write_text(file, text);
  return file;
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace dorv::test
