#pragma once
// A temporary folder for one test, removed afterwards, with small helpers to
// lay out project folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/json.hpp"
#include "support/temp_folder.hpp"

namespace dorv::controller::testing {

namespace fs = std::filesystem;

class TempProject : public ::testing::Test {
 protected:
  // Absolute path of a place inside the folder, as text.
  std::string at(const std::string& relative = "") const {
    return relative.empty() ? root_.string() : (root_ / relative).string();
  }

  std::string folder(const std::string& relative) const {
    fs::create_directories(root_ / relative);
    return at(relative);
  }

  std::string write(const std::string& relative, const std::string& text) const {
    return folder_.write(relative, text).string();
  }

  std::string write_json(const std::string& relative, const core::Json& value) const {
    return write(relative, value.dump(4));
  }

  std::string container(const std::string& relative, const core::Json& content = {{"name", ""}}) const {
    folder(relative);
    write_json(relative + "/_container.json", content);
    return at(relative);
  }

  std::string asset(const std::string& relative, const core::Json& content = {{"name", ""}}) const {
    folder(relative);
    write_json(relative + "/_asset.json", content);
    return at(relative);
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static core::Json read_json(const std::string& path) { return core::Json::parse(read(path)); }

  test::TempFolder folder_{"dorv_controller_"};
  const fs::path& root_ = folder_.path();
};

// Runs `call` and expects it to throw `Error` with exactly `message`.
template <typename Error, typename F>
void expect_message(F&& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

}  // namespace dorv::controller::testing
