#pragma once
// A throw-away project folder for store tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/json.hpp"
#include "core/paths.hpp"
#include "support/temp_folder.hpp"

namespace dorv::store::testing {

namespace fs = std::filesystem;
using core::Json;

class ProjectFolder {
 public:
  ProjectFolder() = default;
  ProjectFolder(const ProjectFolder&) = delete;
  ProjectFolder& operator=(const ProjectFolder&) = delete;

  const fs::path& path() const { return path_; }
  std::string str(const std::string& relative = "") const {
    return relative.empty() ? path_.string() : (path_ / relative).string();
  }

  // Writes a file (folders made as needed) and returns its path.
  fs::path write(const std::string& relative, const std::string& text) const { return folder_.write(relative, text); }
  fs::path container(const std::string& relative, const Json& content = Json::object()) const {
    return write(join(relative, "_container.json"), content.dump());
  }
  fs::path asset(const std::string& relative, const Json& content = Json::object()) const {
    return write(join(relative, "_asset.json"), content.dump());
  }
  fs::path scripts(const std::string& relative, const Json& entries) const {
    return write(join(relative, "_scripts.json"), entries.dump());
  }
  // Every file below the folder whose name starts with a dot (temporary
  // files); the project's state folder (.dorv, where edits lock) is no such file.
  std::vector<std::string> dot_files() const {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(path_); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (name == ".dorv") {
        it.disable_recursion_pending();
        continue;
      }
      if (name.rfind('.', 0) == 0) out.push_back(it->path().string());
    }
    return out;
  }

 private:
  static std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
  }
  test::TempFolder folder_{"dorv-store-"};
  // Ids are resolved paths; so is the folder's.
  const fs::path& path_ = folder_.path();
};

// The message of the error `action` throws, or "" when it throws none.
inline std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace dorv::store::testing
