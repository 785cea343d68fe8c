#include <gtest/gtest.h>

#include "core/json.hpp"

using dorv::core::Json;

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
    EXPECT_EQ(text.find("parse error", text.find("parse error") + 1), std::string::npos) << text;
    EXPECT_EQ(e.byte, 7u);
  }
}

TEST(ShortestDouble, ReadsBackAsTheSameValue) {
  struct Case { double value; const char* text; } cases[] = {
      {0.1, "0.1"}, {1.0, "1.0"}, {0.30000000000000004, "0.30000000000000004"}, {2.5e-7, "2.5e-07"}};
  for (const auto& c : cases) {
    std::string text = dorv::core::shortest_double(c.value);
    EXPECT_EQ(std::stod(text), c.value) << text;
  }
  EXPECT_EQ(dorv::core::shortest_double(0.1), "0.1");
  EXPECT_EQ(dorv::core::shortest_double(1.0), "1.0");
}
