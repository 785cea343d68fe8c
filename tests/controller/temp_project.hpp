#pragma once
// A temporary folder for one test, removed afterwards, with small helpers to
// lay out project folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/json.hpp"

namespace dorv::controller::testing {

namespace fs = std::filesystem;

class TempProject : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    root_ = fs::temp_directory_path() / ("dorv_controller_" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root_);
    root_ = fs::canonical(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Absolute path of a place inside the folder, as text.
  std::string at(const std::string& relative = "") const {
    return relative.empty() ? root_.string() : (root_ / relative).string();
  }

  std::string folder(const std::string& relative) const {
    fs::create_directories(root_ / relative);
    return at(relative);
  }

  std::string write(const std::string& relative, const std::string& text) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << text;
    return at(relative);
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

  fs::path root_;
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
