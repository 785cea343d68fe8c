/*
 * Checks how resources are matched against search criteria and how values shared by several JSON
 * documents are found. A reference text is either compared whole or run as a regex;
 * resource_matches applies that rule to the fields a MatchMap names, and Search holds such a map
 * for repeated use. json_equal, the criteria and common_values share one loose equality that
 * ignores object key order and treats 1, 1.0 and true alike, while common_fields also asks for the
 * same type. The rows of a table stand alone, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "controller/common_fields.hpp"
#include "controller/json_equal.hpp"
#include "controller/matching.hpp"
#include "core/errors.hpp"
#include "core/regex.hpp"

namespace dorv::controller {
namespace {

using core::Json;

Json resource(const char* name, Json tags, Json metadata) {
  return Json{{"name", name}, {"type", "exp"}, {"tags", std::move(tags)}, {"metadata", std::move(metadata)}};
}

// A reference made of word characters must equal the value: exp_1 refuses exp_10, and ü counts as
// a word character, so Müller refuses Müller2. Other references are regexes tied to the start but
// not the end: un.* does not find run, and the empty text matches anything.
TEST(StringMatches, PlainWordsExactlyOtherwiseRegexAtTheStart) {
  struct Case {
    const char* reference;
    const char* value;
    bool matches;
  } cases[] = {
      {"exp_1", "exp_1", true}, {"exp_1", "exp_10", false},   {"exp_1.*", "exp_10", true},
      {"run-1", "run-1", true}, {"run.*", "running", true},   {"un.*", "run", false},
      {"", "anything", true},   {"Müller", "Müller2", false}, {"a|b", "b", true},
  };
  for (const auto& c : cases) EXPECT_EQ(string_matches(c.reference, c.value), c.matches) << c.reference;
}

TEST(ResourceMatches, EveryCriterion) {
  const Json a = resource("exp_1", {"a", "b"}, {{"temperature", 20}, {"mass", 5}});
  const Json b = resource("exp_10", {"a", "b", "c"}, {{"mass", 5}, {"temp", 3}, {"deep", {{"x", "yes"}}}});
  using C = ResourceSearchCriteria;
  using M = MatchCriteria;
  // The members a and b are the expected results for the resources of those names. Plain temp
  // under keys_contains must equal a whole key, so it fails on temperature; keys_equals wants as
  // many keys as references, so two references fail on b's three keys. A missing step in a dotted
  // name is a mismatch, not an error. Entries are joined by and: exp_1 with tag c fails on a for
  // the tag and on b for the name.
  struct Case {
    const char* what;
    MatchMap map;
    bool a, b;
  } cases[] = {
      {"empty map", {}, true, true},
      {"name exact", {{"name", Json("exp_1")}}, true, false},
      {"name regex", {{"name", Json("exp_1.*")}}, true, true},
      {"tags equals ignores order", {{"tags", C(Json{"b", "a"}, M::equals)}}, true, false},
      {"tags contains", {{"tags", C(Json{"b", "a"}, M::contains)}}, true, true},
      {"tags contains text is a search", {{"tags", C(Json("^c"), M::contains)}}, false, true},
      {"keys_contains plain", {{"metadata", C(Json("temp"), M::keys_contains)}}, false, true},
      {"keys_contains regex", {{"metadata", C(Json("temp.*"), M::keys_contains)}}, true, true},
      {"keys_equals count", {{"metadata", C(Json{"mass", "temp.*"}, M::keys_equals)}}, true, false},
      {"contains object", {{"metadata", C(Json{{"mass", 5}}, M::contains)}}, true, true},
      {"equals object", {{"metadata", C(Json{{"mass", 5}}, M::equals)}}, false, false},
      {"dotted key", {{"metadata.mass", Json(5)}}, true, true},
      {"dotted missing", {{"metadata.temp", Json(3)}}, false, true},
      {"dotted missing under contains", {{"metadata.nothing", C(Json("x"), M::contains)}}, false, false},
      {"dotted deep regex", {{"metadata.deep.x", Json("y.s")}}, false, true},
      {"contains number never", {{"metadata", C(Json(5), M::contains)}}, false, false},
      {"all entries must match", {{"name", Json("exp_1")}, {"tags", C(Json{"c"}, M::contains)}}, false, false},
      {"nested criteria",
       {{"metadata", C(MatchMap{{"deep", C(Json("x"), M::keys_equals)}}, M::contains)}},
       false,
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resource_matches(a, c.map), c.a) << c.what;
    EXPECT_EQ(resource_matches(b, c.map), c.b) << c.what;
  }
}

TEST(ResourceMatches, InvalidRegexAndMatchTypeAreErrors) {
  const Json r = resource("x", Json::array(), Json::object());
  // The parenthesis makes this a regex rather than a plain word, so it has to compile, and the
  // failure reaches the caller instead of counting as no match.
  EXPECT_THROW(resource_matches(r, {{"name", Json("(unclosed")}}), core::RegexError);
  // 42 stands for no criterion. The try block below is there because the message is checked as
  // well as the type.
  MatchMap bad{{"name", ResourceSearchCriteria(Json("x"), static_cast<MatchCriteria>(42))}};
  try {
    resource_matches(r, bad);
    FAIL();
  } catch (const core::ValueError& e) {
    EXPECT_STREQ(e.what(), "Invalid match type");
  }
}

// Python's equality, as the store's filter uses it.
TEST(JsonEqual, KeyOrderNumbersAndBooleans) {
  // Numbers are compared by value, with true as 1 and false as 0, but null, texts and empty
  // containers of another kind stay apart. Lists keep their order while objects do not.
  struct Case {
    const char* what;
    Json a, b;
    bool equal;
  } cases[] = {
      {"reordered object", Json{{"mass", 5}, {"temp", 3}}, Json{{"temp", 3}, {"mass", 5}}, true},
      {"nested reordered object", Json{{"x", {{"a", 1}, {"b", 2}}}}, Json{{"x", {{"b", 2}, {"a", 1}}}}, true},
      {"objects in lists", Json::array({{{"a", 1}, {"b", 2}}}), Json::array({{{"b", 2}, {"a", 1}}}), true},
      {"lists keep order", Json{1, 2}, Json{2, 1}, false},
      {"extra key", Json{{"a", 1}}, Json{{"a", 1}, {"b", 2}}, false},
      {"same keys other value", Json{{"a", 1}}, Json{{"a", 2}}, false},
      {"whole number and float", Json(1), Json(1.0), true},
      {"float with a fraction", Json(1), Json(1.5), false},
      {"negative and unsigned", Json(-1), Json(1u), false},
      {"true is 1", Json(true), Json(1), true},
      {"false is 0.0", Json(false), Json(0.0), true},
      {"true is not 2", Json(true), Json(2), false},
      {"booleans inside objects", Json{{"flag", 1}}, Json{{"flag", true}}, true},
      {"text is no number", Json("1"), Json(1), false},
      {"null is not false", Json(nullptr), Json(false), false},
      {"empty object is not empty list", Json::object(), Json::array(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_equal(c.a, c.b), c.equal) << c.what;
    // Swapping the sides catches a comparison that only looks for the left keys on the right: {a:
    // 1} would pass against {a: 1, b: 2} one way round.
    EXPECT_EQ(json_equal(c.b, c.a), c.equal) << c.what << " (swapped)";
  }
}

// Objects stored in one key order and searched in another are the same value.
TEST(ResourceMatches, ObjectsEqualWhateverTheirKeyOrder) {
  const Json stored = resource(
      "r", {"a"}, {{"mass", 5}, {"temp", 3}, {"runs", {{{"id", 1}, {"ok", true}}, "x"}}, {"count", 2}, {"flag", true}});
  using C = ResourceSearchCriteria;
  using M = MatchCriteria;
  // For lists, equals and contains look for equal items wherever they stand: x may come before the
  // object, {id, ok} finds {ok, id}, and 1.0 with 1 finds 1 with true. A changed value, ok false,
  // still fails.
  struct Case {
    const char* what;
    MatchMap map;
    bool matches;
  } cases[] = {
      {"equals reordered object",
       {{"metadata",
         C(Json{{"temp", 3}, {"runs", {{{"ok", true}, {"id", 1}}, "x"}}, {"flag", true}, {"count", 2}, {"mass", 5}},
           M::equals)}},
       true},
      {"bare reordered object", {{"metadata.runs", Json{{{"ok", true}, {"id", 1}}, "x"}}}, true},
      {"equals list with reordered object item",
       {{"metadata.runs", C(Json{"x", {{"ok", true}, {"id", 1}}}, M::equals)}},
       true},
      {"contains reordered object item",
       {{"metadata.runs", C(Json::array({{{"ok", true}, {"id", 1}}}), M::contains)}},
       true},
      {"contains other object item",
       {{"metadata.runs", C(Json::array({{{"ok", false}, {"id", 1}}}), M::contains)}},
       false},
      {"contains object then equals reordered",
       {{"metadata", C(Json{{"runs", {{{"ok", true}, {"id", 1}}, "x"}}}, M::contains)}},
       true},
      {"float equals whole number", {{"metadata.count", Json(2.0)}}, true},
      {"1 equals true", {{"metadata.flag", Json(1)}}, true},
      {"contains item equal as numbers",
       {{"metadata.runs", C(Json::array({{{"ok", 1}, {"id", 1.0}}}), M::contains)}},
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(resource_matches(stored, c.map), c.matches) << c.what;
}

TEST(Search, OneCompiledSearchOverManyResources) {
  // The three criteria must hold together: exp_2 fails on its tag, exp_3 on its key and other on
  // its name, which leaves exp_1 and exp_4.
  const Search search({{"name", Json("exp_.*")},
                       {"tags", ResourceSearchCriteria(Json("^[bc]"), MatchCriteria::contains)},
                       {"metadata", ResourceSearchCriteria(Json("temp.*"), MatchCriteria::keys_contains)}});
  struct Case {
    Json resource;
    bool matches;
  } cases[] = {
      {resource("exp_1", {"b"}, {{"temperature", 1}}), true}, {resource("exp_2", {"a"}, {{"temperature", 1}}), false},
      {resource("exp_3", {"c"}, {{"mass", 1}}), false},       {resource("other", {"b"}, {{"temp", 1}}), false},
      {resource("exp_4", {"a", "c"}, {{"temp", 1}}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(search.matches(c.resource), c.matches) << c.resource.dump();
  std::vector<Json> all;
  for (const auto& c : cases) all.push_back(c.resource);
  EXPECT_EQ(filter_resources(all, search).size(), 2u);

  // An expression that does not compile fails at every use, not only the first.
  const Search invalid({{"name", Json("(unclosed")}});
  // Building the Search did not throw; the bad expression surfaces from matches(), so callers must
  // expect RegexError there.
  EXPECT_THROW(invalid.matches(cases[0].resource), core::RegexError);
  EXPECT_THROW(invalid.matches(cases[1].resource), core::RegexError);
}

TEST(FilterResources, KeepsInputOrder) {
  std::vector<Json> all{resource("b1", Json::array(), Json::object()), resource("a", Json::array(), Json::object()),
                        resource("b2", Json::array(), Json::object())};
  auto kept = filter_resources(all, {{"name", Json("b.*")}});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]["name"], "b1");
  EXPECT_EQ(kept[1]["name"], "b2");
}

TEST(CommonValues, FirstListOrderWithRepeats) {
  // Order comes from the first list: c leads the second one but still follows a. Items are tested
  // for membership without using up the partner, so two a's survive against one. No lists at all
  // give an empty array, not null.
  EXPECT_EQ(common_values({Json{"a", "b", "c"}, Json{"c", "a"}}), (Json{"a", "c"}));
  EXPECT_EQ(common_values({Json{"a", "a", "b"}, Json{"a"}}), (Json{"a", "a"}));
  EXPECT_EQ(common_values({Json{1, 2}}), (Json{1, 2}));
  EXPECT_EQ(common_values({}), Json::array());
}

TEST(CommonValues, ItemsEqualWhateverTheirKeyOrder) {
  // The two differ in key order alone. Results are written as the first list has them, so ab, 1
  // and true are expected rather than ba, 1.0 and 1.
  const Json ab{{"a", 1}, {"b", 2}};
  const Json ba{{"b", 2}, {"a", 1}};
  struct Case {
    const char* what;
    std::vector<Json> lists;
    Json common;
  } cases[] = {
      {"reordered object", {Json{ab, "x"}, Json{"y", ba}}, Json::array({ab})},
      {"object nested in a list item",
       {Json::array({Json::array({ab})}), Json::array({Json::array({ba})})},
       Json::array({Json::array({ab})})},
      {"whole number and float", {Json{1, 2}, Json{1.0}}, Json{1}},
      {"true and 1", {Json{true}, Json{1}}, Json{true}},
  };
  for (const auto& c : cases) EXPECT_EQ(common_values(c.lists), c.common) << c.what;
  // The bulk editors' prefill keeps such lists instead of dropping them.
  EXPECT_EQ(common_fields({Json{{"runs", {ab}}}, Json{{"runs", {ba}}}}), (Json{{"runs", {ab}}}));
}

TEST(CommonFields, SharedEntriesOfTheSameType) {
  EXPECT_EQ(common_fields({Json{{"x", 1}, {"y", 2}}, Json{{"x", 1}, {"y", 3}}}), (Json{{"x", 1}}));
  EXPECT_EQ(common_fields({Json{{"x", 1}}, Json{{"x", "1"}}}), Json::object());
  EXPECT_EQ(common_fields({Json{{"x", 1}}, Json{{"x", 1.0}}}), Json::object());  // whole number vs float
  EXPECT_EQ(common_fields({Json{{"x", -1}, {"n", 1}}, Json{{"x", -1}, {"n", 1}}}), (Json{{"x", -1}, {"n", 1}}));
  // Lists are cut to their common values and nested objects are compared entry by entry; a list
  // left with nothing is dropped. Here tags keeps b and metadata keeps m, while k and empty vanish
  // because p and q, z and w share nothing.
  Json left{{"tags", {"a", "b"}}, {"metadata", {{"m", 1}, {"k", {"p"}}}}, {"empty", {"z"}}};
  Json right{{"tags", {"b"}}, {"metadata", {{"m", 1}, {"k", {"q"}}}}, {"empty", {"w"}}};
  EXPECT_EQ(common_fields({left, right}), (Json{{"tags", {"b"}}, {"metadata", {{"m", 1}}}}));
  // With true the result is the shared keys alone and values are ignored, so tags counts although
  // one side holds a list and the other 2.
  Json keys = common_fields({left, Json{{"empty", 1}, {"tags", 2}}}, true);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (Json{"empty", "tags"}));
  EXPECT_EQ(common_fields({}, true), Json::array());
  EXPECT_EQ(common_fields({left}), left);
}

}  // namespace
}  // namespace dorv::controller
