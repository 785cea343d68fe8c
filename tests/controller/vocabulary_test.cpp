#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/css_class.hpp"
#include "controller/dorv_error.hpp"
#include "controller/enums.hpp"
#include "controller/search_criteria.hpp"
#include "controller/shell_enums.hpp"
#include "controller/toggle_list_value.hpp"
#include "core/errors.hpp"

namespace dorv::controller {
namespace {

TEST(Enumerations, LookUpByValueAndByName) {
  EXPECT_EQ(enum_value(Resource::script), "script");
  EXPECT_EQ(enum_by_value<Resource>("notes"), Resource::notes);
  EXPECT_EQ(enum_by_value<MoveAssetFile>(0), MoveAssetFile::false_);
  EXPECT_EQ(enum_by_name<MoveAssetFile>("false"), MoveAssetFile::false_);
  EXPECT_EQ(enum_name(MoveAssetFile::false_), "false");
  EXPECT_EQ(enum_by_value<AnalysisState>(-1), AnalysisState::error);
  EXPECT_EQ(enum_by_value<Platform>("linux"), Platform::linux_);
  EXPECT_EQ(enum_by_value<Platform>("win32"), Platform::windows);
  EXPECT_EQ(enum_name(SelectionOperation::union_), "union");
  EXPECT_EQ(enum_value(FolderNameField::type), 1);
  EXPECT_EQ(display_text(MoveAssetFile::copy), "Copy Asset file");
  EXPECT_EQ(display_text(FolderNameField::name), "Name");
}

TEST(Enumerations, ValuesOutsideTheTableHaveNoMember) {
  EXPECT_FALSE(enum_from_value<Platform>("sunos5").has_value());
  EXPECT_FALSE(enum_from_name<Platform>("win32").has_value());  // a value, not a name
  try {
    enum_by_value<Platform>("sunos5");
    FAIL() << "no error";
  } catch (const core::ValueError& e) {
    EXPECT_STREQ(e.what(), "'sunos5' is not a valid Platform");
  }
  EXPECT_THROW(enum_by_value<AnalysisState>(3), core::ValueError);
  EXPECT_THROW(enum_by_name<CreatorType>("robot"), core::KeyError);
}

TEST(Enumerations, IterateInDeclaredOrder) {
  EXPECT_EQ(enum_members<PathType>(), (std::vector{PathType::root, PathType::relative, PathType::absolute}));
  std::vector<std::string> names;
  for (const auto& entry : enum_entries<ContainerFields>()) names.emplace_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"type", "tags", "description", "metadata", "assets", "scripts", "notes"}));
  std::vector<int> values;
  for (auto member : enum_members<AnalysisState>()) values.push_back(enum_value(member));
  EXPECT_EQ(values, (std::vector{0, 1, 2, -1}));
  // A combo box index is the member's value.
  int index = 0;
  for (auto member : enum_members<MoveAssetFile>()) EXPECT_EQ(enum_value(member), index++);
}

TEST(DorvErrorKind, IsReportedAsDorvError) {
  DorvError error("Path is not a resource.");
  EXPECT_EQ(core::error_name(error), "DorvError");
  EXPECT_STREQ(error.what(), "Path is not a resource.");
}

TEST(SearchCriteria, HoldsBareValuesCriteriaAndNestedMaps) {
  MatchMap nested{{"mass", ResourceSearchCriteria(core::Json("5.*"), MatchCriteria::equals)}};
  MatchMap map{{"name", core::Json("run")}, {"metadata", ResourceSearchCriteria(nested, MatchCriteria::contains)}};
  ASSERT_EQ(map.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<core::Json>(map[0].second.value));
  const auto& criteria = std::get<ResourceSearchCriteria>(map[1].second.value);
  EXPECT_EQ(criteria.how, MatchCriteria::contains);
  EXPECT_EQ(std::get<MatchMap>(criteria.value).size(), 1u);
}

TEST(ToggleListValue, AddsOnceAndRemovesFirstOccurrence) {
  std::vector<std::string> list{"a"};
  toggle_list_value(std::string("a"), list);
  EXPECT_EQ(list, std::vector<std::string>{"a"});
  toggle_list_value(std::string("b"), list, false);
  EXPECT_EQ(list, std::vector<std::string>{"a"});
  std::vector<int> numbers{1, 2, 1};
  toggle_list_value(1, numbers, false);
  EXPECT_EQ(numbers, (std::vector{2, 1}));
}

TEST(CssClasses, StartFromAbsentSingleOrListValue) {
  struct Case {
    QVariant current;
    const char* name;
    bool add;
    QStringList expected;
  } cases[] = {
      {QVariant(), "selected", true, {"selected"}},
      {QVariant(QString("container")), "selected", true, {"container", "selected"}},
      {QVariant(QStringList{"container", "selected"}), "selected", true, {"container", "selected"}},
      {QVariant(QStringList{"container", "selected"}), "selected", false, {"container"}},
      {QVariant(QString("container")), "selected", false, {"container"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toggled_css_classes(c.current, c.name, c.add), c.expected) << c.current.toString().toStdString();
  }
}

}  // namespace
}  // namespace dorv::controller
