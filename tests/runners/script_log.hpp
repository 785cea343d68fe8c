#pragma once
// The log that test scripts append "start NAME" / "end NAME" records to,
// shared by the evaluator tests and the `dorv run` tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dorv::test {

// The whole file, or "" when it does not exist (yet).
inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The log's lines in the order they were written.
inline std::vector<std::string> read_log(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_text(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Names of the scripts in the order they started.
inline std::vector<std::string> started_in(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const auto& line : lines) {
    if (line.rfind("start ", 0) == 0) names.push_back(line.substr(6));
  }
  return names;
}

}  // namespace dorv::test
