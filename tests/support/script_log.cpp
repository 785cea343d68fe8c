/*
 * Builds Python scripts that append start and end records to a log, and reads that log back:
 * read_log splits the text from read_text into lines, and started_in picks the start records out
 * of them.
 */
#include "support/script_log.hpp"

#include <fstream>
#include <sstream>

namespace dorv::test {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> read_log(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_text(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> started_in(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const auto& line : lines) {
    // Searching back from position 0 matches only a prefix; "start a" yields "a", as the prefix
    // has 6 characters.
    if (line.rfind("start ", 0) == 0) names.push_back(line.substr(6));
  }
  return names;
}

std::string python_text(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Without the backslash, Python would read the \t in C:\temp as a tab.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string logging_script(const std::filesystem::path& log, const std::string& name, const std::string& body) {
  std::string text = "import os, sys, time\n";
  text += "def rec(what):\n";
  text += "    with open(" + python_text(log.string()) + ", 'a') as f:\n";
  text += "        f.write(what + '\\n')\n";
  text += "rec(" + python_text("start " + name) + ")\n" + body + "\n";
  // Reached only when the body runs through; an exception in it leaves a start without an end.
  text += "rec(" + python_text("end " + name) + ")\n";
  return text;
}

}  // namespace dorv::test
