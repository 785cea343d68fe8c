/*
 * Checks both directions between metadata text and JSON: text from a control becomes a value, and
 * a value becomes text that is easy to read. The cases mostly stand in tables of input and
 * expected result, and the input is streamed into the assertions so that a failure names its case.
 * Strict reading by kind and lenient coercion are separate paths with different errors: the first
 * gives a JSON value, the second gives JSON text. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "controller/metadata_text.hpp"
#include "controller/values/coerce_json.hpp"
#include "controller/values/json_error.hpp"
#include "controller/values/metadata_value.hpp"
#include "core/errors.hpp"

namespace dorv::controller {
namespace {

using core::Json;

// Blank text gives null for the string, number and object kinds, not an empty string or an error.
// The boolean kind takes its result from the flag after the text and ignores the text, so "x" with
// false gives false.
TEST(MetadataValueByKind, ReadsEachKindOfControl) {
  EXPECT_EQ(get_metadata_value_by_kind({"  text  "}, MetadataType::string), Json("text"));
  EXPECT_EQ(get_metadata_value_by_kind({"   "}, MetadataType::string), Json(nullptr));
  EXPECT_EQ(get_metadata_value_by_kind({" 2.5e1 "}, MetadataType::number), Json(25.0));
  EXPECT_EQ(get_metadata_value_by_kind({""}, MetadataType::number), Json(nullptr));
  EXPECT_EQ(get_metadata_value_by_kind({"", true}, MetadataType::boolean), Json(true));
  EXPECT_EQ(get_metadata_value_by_kind({"x", false}, "boolean"), Json(false));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(get_metadata_value_by_kind({"{\"a\": [1]}"}, MetadataType::object), (Json{{"a", {1}}}));
  EXPECT_EQ(get_metadata_value_by_kind({" "}, MetadataType::object), Json(nullptr));
}

// Compared as dumped text: the JSON library holds 3 and 3.0 equal.
TEST(MetadataValueByKind, NumberTextKeepsIntegersAndShortestFloats) {
  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, and stays an integer; the
  // next case no longer fits and becomes a float. A point or an exponent makes a float even when
  // the value is whole, so 2.5e1 is stored as 25.0.
  const struct {
    const char* text;
    const char* stored;
  } cases[] = {
      {"3", "3"},
      {" -7 ", "-7"},
      {"+12", "12"},
      {"12345678901234", "12345678901234"},
      {"18446744073709551615", "18446744073709551615"},
      {"99999999999999999999", "1e+20"},
      {"7.5", "7.5"},
      {"3.0", "3.0"},
      {"0.1", "0.1"},
      {"2.5e1", "25.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_metadata_value_by_kind({c.text}, MetadataType::number).dump(), c.stored) << c.text;
  }
}

TEST(MetadataValueByKind, RefusesBadText) {
  // C's strtod would take 0x10, inf and nan, so these check that the reader is stricter than that.
  // 1e999 is well formed but far above the largest double, about 1.8e308.
  for (const char* text : {"abc", "0x10", "inf", "nan", "1e999"}) {
    EXPECT_THROW(get_metadata_value_by_kind({text}, MetadataType::number), core::ValueError) << text;
  }
  // The object kind is parsed strictly and lets the JSON library's own error through, unlike
  // coerce_to_json below, which accepts bare keys.
  EXPECT_THROW(get_metadata_value_by_kind({"{a: 1"}, MetadataType::object), Json::parse_error);
  try {
    get_metadata_value_by_kind({"x"}, "date");
    FAIL();
  } catch (const core::ValueError& e) {
    EXPECT_STREQ(e.what(), "Invalid metadata type.");
  }
}

TEST(ParseTags, SplitsTrimsAndDropsDuplicates) {
  // Duplicates are found after trimming, and the first appearance fixes the order. An empty item
  // between two commas stays as an empty tag, while wholly blank text gives no tags.
  EXPECT_EQ(parse_tags(" b , a ,b "), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(parse_tags("   ").empty());
  EXPECT_EQ(parse_tags("a,,b"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(CoerceToJson, TurnsLenientTextIntoJson) {
  // The results are compared as text, spacing included. Bare words become strings unless they
  // spell true, false or null in whatever case; a comma inside quotes does not split, a comma
  // before the closing bracket adds no item, and a key without a value gets an empty string.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"[1, two, 'two']", "[1, \"two\", \"two\"]"},
      {"word", "\"word\""},
      {"TRUE", "true"},
      {"Null", "null"},
      {"'single'", "\"single\""},
      {"{a: 1, 'b': x, \"c\": [y, {d: False}]}", "{\"a\": 1, \"b\": \"x\", \"c\": [\"y\", {\"d\": false}]}"},
      {"[a, [b, c], 'd,e', ]", "[\"a\", [\"b\", \"c\"], \"d,e\"]"},
      {"{\"k\": \"v\"}", "{\"k\": \"v\"}"},
      {"  5  ", "5"},
      {"[]", "[]"},
      {"{a: }", "{\"a\": \"\"}"},
      {"[+1, .5, 2., 007]", "[1, 0.5, 2.0, 7]"},
      {"caf\xc3\xa9", "\"caf\\u00e9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(coerce_to_json(c.in), c.out) << c.in;
  // The third argument is the indent width; the empty list before it leaves the kind of value
  // unrestricted.
  EXPECT_EQ(coerce_to_json("{a: [1]}", {}, 4), "{\n    \"a\": [\n        1\n    ]\n}");
  EXPECT_EQ(coerce_to_json("5", {"list", "object"}), "5");  // JSON already: not restricted
  EXPECT_EQ(coerce_to_json("{a: 1}", {"object"}), "{\"a\": 1}");
}

// Checks the message in full, but the type only as far as a catch by reference does: a class
// derived from Error passes too. An exception of another type leaves the function and fails the
// test.
template <typename Error>
void expect_error(const std::string& content, const std::string& message, const std::vector<std::string>& kind = {}) {
  try {
    coerce_to_json(content, kind);
    ADD_FAILURE() << "no error for " << content;
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), message) << content;
  }
}

// The space that ends the first eight messages is part of the compared text. The list after an
// open token error shows what is still open, outermost first: in {'a: 1} the brace comes first,
// then the quote that swallowed the closing brace.
TEST(CoerceToJson, ErrorTexts) {
  expect_error<JsonError>("{a: 1", "Invalid JSON value: {a: 1 ");
  expect_error<JsonError>("'open", "Invalid JSON value: 'open ");
  expect_error<JsonError>("\"", "Invalid JSON value: \" ");
  expect_error<JsonError>("{a 1}", "Invalid JSON object item: a 1 ");
  expect_error<JsonError>("{'a: 1}", "Invalid JSON, open token: {'a: 1} | ['{', \"'\"] ");
  expect_error<JsonError>("{\"a: 1, b: 2}", "Invalid JSON, open token: {\"a: 1, b: 2} | ['{', '\"'] ");
  expect_error<JsonError>("{a': 1}", "Invalid JSON, open token: {a': 1} | ['{', \"'\"] ");
  // The two stray quotes pair up, so nothing counts as open and the error names the key text
  // instead.
  expect_error<JsonError>("{x\": 1, y\": 2}", "Invalid JSON string: x\" ");
  expect_error<JsonError>("[a]b[c]", "Invalid JSON: [a]b[c]");
  expect_error<core::ValueError>("word", "JSON is not of type in ['object', 'list'].", {"object", "list"});
  expect_error<core::ValueError>("True", "JSON is not of type in ['string'].", {"string"});
  // The kinds asked for are checked too: "boolean" is refused although the word would have matched
  // "string".
  expect_error<core::ValueError>("word", "Invalid kind boolean.", {"string", "boolean"});
  // What the final reader refuses passes on as its own error.
  EXPECT_THROW(coerce_to_json("[a\"b]"), Json::exception);
  EXPECT_THROW(coerce_to_json("a\"b"), Json::exception);
  EXPECT_THROW(split_json_items("word"), core::ValueError);
}

TEST(MetadataObjectToStr, WritesReadableText) {
  // Unlike a JSON dump, keys lose their quotes and a whole float loses its fraction, so 1e20 is
  // written with its 21 digits.
  struct Case {
    Json value;
    // A length after which a list breaks its line, not a maximum. With 20, the first item leaves
    // the line at 13 characters, so the second still joins it and the line reaches 28 before the
    // break. A nested list is not broken inside.
    std::optional<int> wrap;
    const char* out;
  } cases[] = {
      {3.0, {}, "3"},
      {2.5, {}, "2.5"},
      {1e20, {}, "100000000000000000000"},
      {-7, {}, "-7"},
      {true, {}, "true"},
      {nullptr, {}, "null"},
      {Json::array(), {}, "[]"},
      {"say \"hi\"\n", {}, "\"say \\\"hi\\\"\\n\""},
      {Json{{"a", 1}, {"b", {1, 2}}}, {}, "{\n  a: 1,\n  b: [1, 2]\n}"},
      {Json{{"o", {{"p", "q"}}}}, {}, "{\n  o: {\n    p: \"q\"\n  }\n}"},
      {Json{"aaaaaaaaaa", "bbbbbbbbbb", "c", "d"}, 20, "[\"aaaaaaaaaa\", \"bbbbbbbbbb\",\n \"c\", \"d\"]"},
      {Json{Json{"aaaaaaaaaaaaaaaaaaaa", "b"}, "c"}, 20, "[[\"aaaaaaaaaaaaaaaaaaaa\", \"b\"],\n \"c\"]"},
      {Json{"x"}, 0, "[\"x\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(metadata_object_to_str(c.value, c.wrap), c.out) << c.value.dump();
}

}  // namespace
}  // namespace dorv::controller
