/*
 * Checks how project JSON is written, parsed and read from disk, with weight on what a failure
 * tells the user: the source, the line and column, and a problem in words. The parsing tests work
 * on texts in memory and pass a made-up path, which must come back in the error. The tests of file
 * reading use a fixture with a temporary folder, where links, a pipe and oversized files are set
 * up before the first read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/json_error.hpp"
#include "support/temp_folder.hpp"

using dorv::core::Json;
namespace fs = std::filesystem;

// The raw literal hands the escape to the parser, which turns it into one character that the dump
// must escape again. The keys also keep their order; sorting would put b before name.
TEST(ProjectJson, IndentsByFourEscapesNonAsciiAndHasNoFinalLineBreak) {
  Json value = Json::parse(R"({"name":"Caf\u00e9","b":[1]})");
  EXPECT_EQ(dorv::core::dump_project_json(value),
            "{\n    \"name\": \"Caf\\u00e9\",\n    \"b\": [\n        1\n    ]\n}");
}

TEST(ProjectJson, ParseErrorNamesTheSourceAndKeepsThePosition) {
  try {
    dorv::core::parse_json("{\"a\": }", "/p/_container.json");
    FAIL();
  } catch (const Json::parse_error& e) {
    std::string text = e.what();
    EXPECT_NE(text.find(" of /p/_container.json"), std::string::npos) << text;
    EXPECT_NE(text.find("line 1, column 7"), std::string::npos) << text;
    // Looks for a second "parse error" after the first, so a message that wraps the library's text
    // must not repeat its opening.
    EXPECT_EQ(text.find("parse error", text.find("parse error") + 1), std::string::npos) << text;
    EXPECT_EQ(e.byte, 7u);
  }
}

// What a report says of a file that is no valid JSON: where, and why in words.
TEST(ProjectJson, ParseErrorKeepsWhereAndWhyInWords) {
  const struct {
    std::string text;
    std::size_t line, column;
    const char* problem;
  } cases[] = {
      {"{\"name\":\n", 2, 1, "the file ends before its JSON is complete"},
      {"{\"a\": }", 1, 7, "unexpected '}'"},
      {"", 1, 1, "the file is empty"},
      {"{\"a\": 1}\n2", 2, 1, "more text follows the end of the JSON value"},
      {"{\"a\":\n  " + std::string(dorv::core::max_json_depth + 1, '['), 2, 3 + dorv::core::max_json_depth - 1,
       "the values nest deeper than 512 levels"},
  };
  for (const auto& c : cases) {
    try {
      dorv::core::parse_json(c.text, "/p/_container.json");
      ADD_FAILURE() << c.text;
    } catch (const dorv::core::JsonParseError& e) {
      EXPECT_EQ(e.kind(), "JSONDecodeError");
      EXPECT_EQ(e.source(), "/p/_container.json");
      EXPECT_EQ(e.problem(), c.problem) << e.what();
      EXPECT_EQ(std::make_pair(e.line(), e.column()), std::make_pair(c.line, c.column)) << e.what();
    }
  }
  EXPECT_EQ(dorv::core::json_problem_at("the file is empty", 1, 1), "the file is empty (line 1, column 1)");
}

TEST(ShortestDouble, ReadsBackAsTheSameValue) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"}, {1.0, "1.0"}, {0.30000000000000004, "0.30000000000000004"}, {2.5e-7, "2.5e-07"}};
  for (const auto& c : cases) {
    std::string text = dorv::core::shortest_double(c.value);
    // Exact equality is intended: the text needs enough digits to give the same double back.
    // 0.30000000000000004 needs its 17 digits, as 16 would read back as 0.3.
    EXPECT_EQ(std::stod(text), c.value) << text;
  }
  EXPECT_EQ(dorv::core::shortest_double(0.1), "0.1");
  EXPECT_EQ(dorv::core::shortest_double(1.0), "1.0");
}

// ---- Nesting limit ------------------------------------------------------------

std::string nested(int levels, const char* inner = "1") {
  // For example, nested(2) gives [[1]].
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(ProjectJson, NestingDeeperThanTheLimitIsRefusedNamingTheSource) {
  // The cases carry names because their texts are too long to print. In the last one the escaped
  // quote does not end the string, so the 5000 braces after it must still count as text and not as
  // levels.
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  } cases[] = {
      {"at the limit", nested(dorv::core::max_json_depth), false},
      {"one past the limit", nested(dorv::core::max_json_depth + 1), true},
      {"maps count as levels",
       std::string(dorv::core::max_json_depth + 1, '[') + "{}" + std::string(dorv::core::max_json_depth + 1, ']'),
       true},
      {"far past the limit", "{\"metadata\": " + std::string(300000, '[') + std::string(300000, ']') + "}", true},
      {"brackets inside texts do not count",
       "{\"a\": \"" + std::string(5000, '[') + "\\\"" + std::string(5000, '{') + "\"}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const Json value = dorv::core::parse_json(c.text, "/p/_container.json");
      EXPECT_FALSE(c.refused);
    } catch (const Json::parse_error& e) {
      EXPECT_TRUE(c.refused) << e.what();
      const std::string text = e.what();
      // Stops before the column number, which differs between the cases.
      EXPECT_NE(text.find("nesting deeper than 512 levels at line 1, column "), std::string::npos) << text;
      EXPECT_NE(text.find(" of /p/_container.json"), std::string::npos) << text;
    }
  }
}

// ---- Reading project files --------------------------------------------------------

class ReadFile : public ::testing::Test {
 protected:
  dorv::test::TempFolder temp{"dorv-read-file-"};
  // A reference into temp, so temp has to be declared, and thus built, before it.
  const fs::path& folder = temp.path();
};

TEST_F(ReadFile, OnlyRegularFilesOfASaneSizeAreRead) {
  const fs::path text = folder / "text.json";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // reads below.
  std::ofstream(text) << "{\"a\": 1}";
  fs::create_symlink(text, folder / "link.json");
  const fs::path fifo = folder / "fifo.json";
  // Opening a pipe for reading normally waits for a writer, so a reader that did not refuse it
  // could hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The link leads to a device that never ends, so the kind of file must be judged by the link's
  // target. The link to a regular file above is followed and read.
  fs::create_symlink("/dev/zero", folder / "zero.json");
  const fs::path huge = folder / "huge.json";
  std::ofstream(huge).close();
  fs::resize_file(huge, dorv::core::max_project_file_size + 1);  // sparse: nothing is written
  const fs::path limit = folder / "limit.json";
  std::ofstream(limit).close();
  fs::resize_file(limit, dorv::core::max_project_file_size);

  EXPECT_EQ(dorv::core::read_file(text), "{\"a\": 1}");
  EXPECT_EQ(dorv::core::read_file(folder / "link.json"), "{\"a\": 1}");
  // The limit itself is still allowed; only one byte more is refused.
  EXPECT_EQ(dorv::core::read_file(limit).size(), dorv::core::max_project_file_size);
  const std::pair<fs::path, const char*> refused[] = {
      {fifo, "Not a regular file: "},
      {folder / "zero.json", "Not a regular file: "},
      {folder, "Not a regular file: "},
      {huge, "is larger than 64 MiB"},
  };
  for (const auto& [path, text] : refused) {
    SCOPED_TRACE(path.string());
    try {
      dorv::core::read_file(path);
      ADD_FAILURE() << "read";
    } catch (const dorv::core::DorvError& e) {
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
      // The message names the path that was asked for: for the link it is zero.json, not the
      // device behind it.
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  // A missing file is an error of the system, kept apart from the refusals above.
  EXPECT_THROW(dorv::core::read_file(folder / "missing.json"), std::system_error);
}
