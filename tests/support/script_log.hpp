#pragma once
// The log that test scripts append "start NAME" / "end NAME" records to,
// shared by the evaluator tests, the run-function tests and the `dorv run`
// tests: the script text that writes it and the readers.
#include <filesystem>
#include <string>
#include <vector>

namespace dorv::test {

// The whole file, or "" when it does not exist (yet).
std::string read_text(const std::filesystem::path& path);

// The log's lines in the order they were written.
std::vector<std::string> read_log(const std::filesystem::path& path);

// Names of the scripts in the order they started.
std::vector<std::string> started_in(const std::vector<std::string>& lines);

// `text` as a Python string literal.
std::string python_text(const std::string& text);

// A Python script that appends "start NAME" to `log`, runs `body` (with os,
// sys and time imported and rec(what) to append a record), then appends
// "end NAME".
std::string logging_script(const std::filesystem::path& log, const std::string& name, const std::string& body);

}  // namespace dorv::test
