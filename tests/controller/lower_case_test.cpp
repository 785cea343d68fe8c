// Lower case for sort keys: every script's letters, one letter that becomes
// two code points, and bytes that are no UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "controller/lower_case.hpp"
#include "controller/parser/dorv_parser.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

// Rows are compared byte for byte, so they pin the length of the result too: İ grows from two
// bytes to three, and a byte that fits no valid sequence becomes U+FFFD, the three bytes EF BF BD.
// The five bytes C0 80 ED A0 80 thus give five replacements, not two. Only a leading byte-order
// mark is dropped. Some literals are split because a \x escape takes in the hex digits after it:
// \xFFB would be one escape.
TEST(UnicodeLower, MapsEveryCodePointItsOwnWay) {
  const struct {
    const char* what;
    std::string text;
    std::string lower;
  } cases[] = {
      {"ASCII", "Run_01 ABC", "run_01 abc"},
      {"Latin-1", "ÉLAN Ñ Ø", "élan ñ ø"},
      {"alternating pairs", "ĀāĂă Ǆ", "āāăă ǆ"},
      {"Greek, no final-sigma rule", "ΟΔΟΣ Ω", "οδοσ ω"},
      {"Cyrillic", "ЖУРНАЛ Ё", "журнал ё"},
      {"four-byte letters", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret long I
      {"capital sharp s", "STRAẞE", "straße"},
      {"dotted capital I is two code points", "İ", "i\xCC\x87"},
      {"no case: digits, CJK, emoji", "12 日本 😀", "12 日本 😀"},
      {"stray bytes",
       "A\xFF"
       "B\xC3",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"overlong and surrogate forms", "\xC0\x80\xED\xA0\x80",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"leading byte-order mark",
       "\xEF\xBB\xBF"
       "A\xEF\xBB\xBF",
       "a\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.text), c.lower) << c.what;
}

class AssetOrder : public testing::TempProject {};

// Names differing only in case sort together, in every script.
TEST_F(AssetOrder, FollowsLowerCaseNames) {
  container("p", {{"name", "Root"}});
  // The expected order is that of the lowered names: é, ö and ω sort after z, éclair before élan
  // because c comes before l, and ωa before ωmega.
  const char* names[] = {"Ωmega", "Zebra", "élan", "ÉCLAIR", "ωa", "apple", "ÖL", "Ostrich"};
  int i = 0;
  for (const char* name : names) asset("p/a" + std::to_string(i++), {{"name", name}});
  auto root = DorvParser::parse_as_project(at("p"));
  ASSERT_TRUE(root);
  std::vector<std::string> order;
  for (const auto& asset : root->assets) order.push_back(asset->name.get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"apple", "Ostrich", "Zebra", "ÉCLAIR", "élan", "ÖL", "ωa", "Ωmega"}));
}

}  // namespace
}  // namespace dorv::controller
