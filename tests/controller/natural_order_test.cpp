// Names in natural order: digit runs by value, case ignored, and a total
// order so that sorting is stable across runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controller/natural_order.hpp"

namespace dorv::controller {
namespace {

TEST(NaturalLess, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  const Case cases[] = {
      {"day-2", "day-10", true},
      {"day-10", "day-2", false},
      {"day-1", "day-1", false},
      {"day-9", "day-09", true},  // same value: fewer leading zeros first
      {"day-09", "day-10", true},
      {"Day-3", "day-4", true},   // case ignored
      {"day-3", "Day-3", false},  // ... but breaks a tie, by byte
      {"Day-3", "day-3", true},
      {"a", "a1", true},  // a prefix first
      {"a1b2", "a1b10", true},
      {"a10b1", "a9b2", false},
      {"x-", "x1", true},  // a digit sorts as its character against a non-digit
      {"", "a", true},
      {"a", "", false},
      {"18446744073709551616", "18446744073709551617", true},  // longer than any integer
      {"photo 0007", "photo 8", true},
      {"é-2", "é-10", true},  // bytes beyond ASCII as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(natural_less(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

TEST(NaturalLess, SortsTheFieldStudyDays) {
  std::vector<std::string> names = {"day-1", "day-4", "day-10", "day-2", "Day-3", "day-03", "notes"};
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return natural_less(a, b); });
  EXPECT_EQ(names, (std::vector<std::string>{"day-1", "day-2", "Day-3", "day-03", "day-4", "day-10", "notes"}));
}

}  // namespace
}  // namespace dorv::controller
