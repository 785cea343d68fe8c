// The query filter over plain maps and store objects: every criterion kind,
// dot paths, operator maps and their errors.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/errors.hpp"
#include "project_fixture.hpp"
#include "store/filter.hpp"
#include "store/local.hpp"

namespace dorv::store {
namespace {

using testing::ProjectFolder;

// Checks how one criterion is judged against the value that a dot path finds in a map, and how
// whole queries pick objects. Two parameterised suites run property_filter on the shared map
// below: one compares the yes or no, the other the exact error text. The tests after them cover
// filter over a list, the building of queries and operators, and find on the collections of a
// LocalDB, also from several threads. The expected results are tied to the values in this map, so
// changing one can turn cases over.
const Json object = Json::parse(R"({
  "name": "Sample 1",
  "tags": ["a", "b", "c"],
  "count": 3,
  "flag": true,
  "metadata": {"t": 20, "list": [20, 25, 30], "nested": {"deep": "x"}, "map": {"k": 1, "j": 2}}
})");

PatternPtr regex(const std::string& source) { return std::make_shared<core::Regex>(source); }

struct FilterCase {
  // This is the dot path to look up, not a label for the case.
  const char* name;
  Criterion criterion;
  bool matches;
};

class CriterionTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CriterionTest, Matches) {
  const FilterCase& c = GetParam();
  // On a failure the criterion's own text is printed, since the parameter's number alone would not
  // tell which case went wrong.
  EXPECT_EQ(property_filter(c.name, c.criterion, JsonQueryable(object)), c.matches) << c.criterion.repr();
}

// Numbers compare by value, so 3 equals 3.0 and true equals 1. A missing key matches neither null
// nor an empty operator map, though that map matches any value found. With $in a single value must
// be in the list, as 20 is in [20, 25], while a list X must hold every listed element: [20, 25,
// 30] passes [20, 25] and fails [20, 21]. The first operator settles the result, so a "$bogus"
// after "$eq" raises no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, CriterionTest,
    ::testing::Values(
        // plain values
        FilterCase{"name", Json("Sample 1"), true}, FilterCase{"name", Json("Sample"), false},
        FilterCase{"count", Json(3.0), true}, FilterCase{"flag", Json(1), true},
        FilterCase{"missing", Json(nullptr), false}, FilterCase{"metadata.nested.deep", Json("x"), true},
        FilterCase{"metadata.nested.gone", Json("x"), false},
        FilterCase{"metadata.map", Criterion::operators({{"$eq", Json::parse(R"({"j": 2, "k": 1})")}}), true},
        // lists: every element of the criterion is in X
        FilterCase{"tags", Json::array({"a", "b"}), true}, FilterCase{"tags", Json::array({"a", "z"}), false},
        FilterCase{"tags", Json::array(), true}, FilterCase{"name", Json::array({"Sample 1"}), false},
        // operator maps
        FilterCase{"metadata.t", Json::parse(R"({"$in": [20, 25]})"), true},
        FilterCase{"metadata.list", Json::parse(R"({"$in": [20, 25]})"), true},
        FilterCase{"metadata.list", Json::parse(R"({"$in": [20, 21]})"), false},
        FilterCase{"count", Json::parse(R"({"$in": [20, 25]})"), false},
        FilterCase{"count", Json::parse(R"({"$eq": 3})"), true},
        FilterCase{"count", Json::parse(R"({"$eq": 3, "$bogus": 1})"), true},
        FilterCase{"count", Json::parse(R"({"$eq": 4, "$in": [3]})"), false}, FilterCase{"name", Json::object(), true},
        FilterCase{"missing", Json::object(), false},
        // predicates and patterns
        FilterCase{"count", Criterion::predicate([](const Json& x) { return x.is_number() && x.get<int>() > 2; }),
                   true},
        FilterCase{"count", Criterion::predicate([](const Json&) { return false; }), false},
        FilterCase{"name", Criterion::pattern(regex("ple \\d")), true},
        FilterCase{"name", Criterion::pattern(regex("^ple")), false},
        // a pattern inside a list matches when some text element matches it
        FilterCase{"tags", Criterion::list({Json("a"), Criterion::pattern(regex("^[bc]$"))}), true},
        FilterCase{"tags", Criterion::list({Criterion::pattern(regex("z"))}), false},
        FilterCase{"metadata.list", Criterion::list({Criterion::pattern(regex("2"))}), false},
        FilterCase{"metadata.t", Criterion::operators({{"$in", Criterion::list({Criterion::pattern(regex("2"))})}}),
                   false},
        FilterCase{"name", Criterion::operators({{"$in", Criterion::list({Criterion::pattern(regex("^Sam"))})}}),
                   true}));

// The criterion is applied to "count", which is 3, and the message must match in full.
struct ErrorCase {
  Criterion criterion;
  const char* message;
};

class CriterionErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CriterionErrorTest, Fails) {
  const ErrorCase& c = GetParam();
  try {
    property_filter("count", c.criterion, JsonQueryable(object));
    FAIL() << "no error";
  } catch (const core::DorvError& e) {
    // Only a DorvError is caught, so an exception outside that family fails the test instead of
    // passing as the expected one.
    EXPECT_STREQ(e.what(), c.message);
  }
}

// Values are shown in Python's notation: None, True and single quotes, with double quotes for a
// text that has an apostrophe in it. In the last case "$gt" stands first and is therefore reached
// before the valid "$eq".
INSTANTIATE_TEST_SUITE_P(
    Cases, CriterionErrorTest,
    ::testing::Values(
        ErrorCase{Json::parse(R"({"$in": 5})"), "Invalid search criteria $in: 5. Value must be list."},
        ErrorCase{Json::parse(R"({"$in": "x"})"), "Invalid search criteria $in: 'x'. Value must be list."},
        ErrorCase{Json::parse(R"({"$in": {"a": null, "b": "it's"}})"),
                  "Invalid search criteria $in: {'a': None, 'b': \"it's\"}. Value must be list."},
        ErrorCase{Json::parse(R"({"$in": 2.5})"), "Invalid search criteria $in: 2.5. Value must be list."},
        ErrorCase{Json::parse(R"({"$in": true})"), "Invalid search criteria $in: True. Value must be list."},
        ErrorCase{Json::parse(R"({"$gt": 1, "$eq": 3})"), "Invalid search operator $gt"}));

TEST(Filter, DotPathIntoANonMapIsALookupError) {
  // A step into something that is not a map is an error, unlike a key that a map lacks, which
  // simply does not match. List places cannot be used as steps either, as "tags.0" shows.
  EXPECT_THROW(property_filter("count.x", Json(1), JsonQueryable(object)), core::TypeError);
  EXPECT_THROW(property_filter("tags.0", Json("a"), JsonQueryable(object)), core::TypeError);
  EXPECT_THROW(property_filter("name", Json(1), JsonQueryable(Json::array())), core::TypeError);
}

TEST(Filter, PatternNeedsText) {
  // A bare pattern on a number is an error, whereas a pattern inside a list passes over elements
  // that are not text and just fails to match.
  EXPECT_THROW(property_filter("count", Criterion::pattern(regex("3")), JsonQueryable(object)), core::TypeError);
}

TEST(Filter, KeepsOrderAndStopsAtTheFirstFailingCriterion) {
  const Json objects = Json::parse(R"([{"n": 1, "k": "a"}, {"n": 2, "k": "b"}, {"n": 3, "k": "a"}])");
  EXPECT_EQ(filter(query_from_json({{"k", "a"}}), objects), Json::parse(R"([{"n": 1, "k": "a"}, {"n": 3, "k": "a"}])"));
  // An empty query has no criterion that could fail, so it lets everything through.
  EXPECT_EQ(filter(Query{}, objects), objects);
  // The faulty criterion is reached only by objects that pass the first one.
  const Query faulty = query_from_json(Json::parse(R"({"k": "z", "n": {"$bad": 1}})"));
  // No object has "z" under "k", so the bad operator on "n" is not looked at and no error comes
  // up. With "b", below, the second object gets that far.
  EXPECT_EQ(filter(faulty, objects), Json::array());
  const Query reached = query_from_json(Json::parse(R"({"k": "b", "n": {"$bad": 1}})"));
  EXPECT_THROW(filter(reached, objects), core::DorvError);
}

TEST(Filter, QueryFromJsonKeepsKeyOrder) {
  const Query query = query_from_json(Json::parse(R"({"z": 1, "a": [1], "m": {"$eq": 2}})"));
  ASSERT_EQ(query.size(), 3u);
  EXPECT_EQ(query[0].first, "z");
  // The JSON type chooses the kind of criterion: a list becomes Kind::list and a map becomes
  // Kind::operators.
  EXPECT_EQ(query[1].second.kind(), Criterion::Kind::list);
  EXPECT_EQ(query[2].second.kind(), Criterion::Kind::operators);
  EXPECT_EQ(query[2].second.operator_list().at(0).name, "$eq");
}

TEST(Filter, OperatorNamesAreLookedUpWhenTheCriterionIsBuilt) {
  using Code = Criterion::Operator::Code;
  // Names must match exactly, so "$IN" is unknown. Building such a criterion is no error; it fails
  // when it is applied, as the "$gt" case above shows.
  struct Case {
    const char* name;
    Code code;
  } cases[] = {
      {"$in", Code::in}, {"$eq", Code::eq}, {"$IN", Code::unknown}, {"$gt", Code::unknown}, {"", Code::unknown}};
  for (const auto& c : cases) {
    // The code is checked on each way to an operator: from a JSON map, from the factory function
    // and through a copy.
    const Criterion from_json(Json{{c.name, Json::array({1})}});
    const Criterion built = Criterion::operators({{c.name, Criterion(Json::array({1}))}});
    EXPECT_EQ(from_json.operator_list().at(0).code, c.code) << c.name;
    EXPECT_EQ(built.operator_list().at(0).code, c.code) << c.name;
    const Criterion copy = built;
    EXPECT_EQ(copy.operator_list().at(0).code, c.code) << c.name;
  }
}

TEST(Filter, FindsStoreObjectsFromSeveralThreads) {
  ProjectFolder project;
  project.container("", {{"metadata", {{"site", "north"}}}});
  for (int i = 0; i < 20; ++i) {
    project.container("c" + std::to_string(i),
                      {{"tags", i % 2 ? Json::array({"odd"}) : Json::array()}, {"metadata", {{"i", i}}}});
  }
  const LocalDB db(project.str());
  // "site" is set on the root alone, so this half of the query matches through inherited metadata.
  // Of the numbers 0 to 19 the ten odd ones carry the tag, which gives the 10 expected below.
  const Query odd_north = query_from_json(Json::parse(R"({"tags": ["odd"], "metadata.site": "north"})"));
  // The threads only count mismatches, and the test judges the sum once all of them are joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        if (db.containers().find(odd_north).size() != 10) ++wrong;
        auto first = db.containers().find_one({{"metadata.i", Json(7)}});
        if (!first || first->at("metadata")["i"] != 7) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(db.containers().find_one({{"_id", Json(project.str())}}), db.root_container());
  EXPECT_EQ(db.containers().find_one({{"name", Json("nothing")}}), nullptr);
  // Only the root has a null parent. Null matches here because the key is present, unlike the
  // missing key in the cases above.
  EXPECT_EQ(db.containers().find({{"parent", Json(nullptr)}}).size(), 1u);
}

}  // namespace
}  // namespace dorv::store
