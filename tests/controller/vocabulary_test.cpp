/*
 * Checks the enum look-ups, the reported name of `DorvError` and the structure of search criteria.
 * The look-ups read their data from `EnumInfo` specialisations, so two small tables are supplied
 * here, one with text values and one with integers. The project's own enums appear just where
 * their numbering matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/dorv_error.hpp"
#include "controller/enums.hpp"
#include "controller/search_criteria.hpp"
#include "core/errors.hpp"

namespace dorv::controller {
namespace {

// A table of the test's own: the look-ups, not the project's tables, are under test.
enum class Colour { red, dark_blue, none };

}  // namespace

// A specialisation has to stand in a namespace that encloses the template, which is why the
// unnamed namespace is closed before it and reopened after.
template <>
struct EnumInfo<Colour> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "Colour";
  // An entry holds member, name and value. The name is free text: `none` is called "false" here,
  // so a look-up that assumed the C++ identifier would fail.
  static constexpr std::array<EnumEntry<Colour, Value>, 3> entries{{
      {Colour::red, "red", "#f00"},
      {Colour::dark_blue, "dark_blue", "#008"},
      {Colour::none, "false", "transparent"},
  }};
};

namespace {

// The values have gaps and start below zero, so neither a position in the table nor a cast can
// stand in for a search by value.
enum class Level { low = -1, mid = 0, high = 7 };

}  // namespace

template <>
struct EnumInfo<Level> {
  using Value = int;
  static constexpr std::string_view type_name = "Level";
  static constexpr std::array<EnumEntry<Level, Value>, 3> entries{{
      {Level::low, "low", -1},
      {Level::mid, "mid", 0},
      {Level::high, "high", 7},
  }};
};

namespace {

TEST(Enumerations, LookUpByValueAndByName) {
  EXPECT_EQ(enum_value(Colour::dark_blue), "#008");
  EXPECT_EQ(enum_name(Colour::none), "false");
  EXPECT_EQ(enum_by_value<Colour>("transparent"), Colour::none);
  EXPECT_EQ(enum_by_name<Colour>("false"), Colour::none);
  EXPECT_EQ(enum_by_value<Level>(-1), Level::low);
  EXPECT_EQ(enum_by_name<Level>("high"), Level::high);
}

// There are two families: `enum_from_*` returns an empty optional for an unknown entry, while
// `enum_by_*` throws.
TEST(Enumerations, ValuesOutsideTheTableHaveNoMember) {
  EXPECT_FALSE(enum_from_value<Colour>("#0f0").has_value());
  EXPECT_FALSE(enum_from_name<Colour>("#f00").has_value());  // a value, not a name
  EXPECT_FALSE(enum_from_value<Level>(1).has_value());
  // The message puts quotes around a text value but leaves a number bare.
  const struct {
    std::function<void()> look_up;
    std::string message;
  } refusals[] = {
      {[] { enum_by_value<Colour>("#0f0"); }, "'#0f0' is not a valid Colour"},
      {[] { enum_by_value<Level>(3); }, "3 is not a valid Level"},
  };
  for (const auto& refusal : refusals) {
    try {
      refusal.look_up();
      ADD_FAILURE() << "no error, expected " << refusal.message;
    } catch (const core::ValueError& e) {
      EXPECT_EQ(std::string(e.what()), refusal.message);
    }
  }
  // An unknown name is a `KeyError`, unlike an unknown value, which is a `ValueError`.
  EXPECT_THROW(enum_by_name<Colour>("green"), core::KeyError);
  // The cast itself is valid C++, since the enum is based on int, but 5 has no entry in the table.
  EXPECT_THROW(enum_value(static_cast<Level>(5)), core::ValueError);
}

TEST(Enumerations, IterateInDeclaredOrder) {
  EXPECT_EQ(enum_members<Level>(), (std::vector{Level::low, Level::mid, Level::high}));
  std::vector<std::string> names;
  for (const auto& entry : enum_entries<Colour>()) names.emplace_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"red", "dark_blue", "false"}));
}

// The desktop reads a combo box's index as the member's value.
TEST(Enumerations, ComboBoxChoicesAreNumberedAsListed) {
  int index = 0;
  // The count starts at 0 and rises by one, so a gap, a repeat or a reordered member fails.
  for (auto member : enum_members<MoveAssetFile>()) EXPECT_EQ(enum_value(member), index++);
  index = 0;
  for (auto member : enum_members<FolderNameField>()) EXPECT_EQ(enum_value(member), index++);
}

TEST(DorvErrorKind, IsReportedAsDorvError) {
  DorvError error("Path is not a resource.");
  EXPECT_EQ(core::error_name(error), "DorvError");
  EXPECT_STREQ(error.what(), "Path is not a resource.");
}

// A `MatchMap` is a sequence of name and value pairs, so `map[0]` is a position and not a key. A
// value holds either bare JSON or criteria, and the criteria's own value may again be a map.
TEST(SearchCriteria, HoldsBareValuesCriteriaAndNestedMaps) {
  MatchMap nested{{"mass", ResourceSearchCriteria(core::Json("5.*"), MatchCriteria::equals)}};
  MatchMap map{{"name", core::Json("run")}, {"metadata", ResourceSearchCriteria(nested, MatchCriteria::contains)}};
  // Stops the test here on a wrong size, before the entries are indexed.
  ASSERT_EQ(map.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<core::Json>(map[0].second.value));
  const auto& criteria = std::get<ResourceSearchCriteria>(map[1].second.value);
  EXPECT_EQ(criteria.how, MatchCriteria::contains);
  EXPECT_EQ(std::get<MatchMap>(criteria.value).size(), 1u);
}

}  // namespace
}  // namespace dorv::controller
