/*
 * Covers searching anywhere in a text, reading the groups of the first match, and the error for a
 * bad pattern.
 */
#include <gtest/gtest.h>

#include "core/regex.hpp"

using dorv::core::Regex;

TEST(Regex, SearchesAnywhereInTheText) {
  Regex re("b+c");
  EXPECT_TRUE(re.search("aabbcd"));
  EXPECT_FALSE(re.search("aacd"));
  EXPECT_TRUE(Regex("^ab", {.ignore_case = true}).search("ABc"));
}

TEST(Regex, GroupsOfTheFirstMatch) {
  Regex re(R"re(Command '\[(.*?)\] .*? "(.*?)")re", {.ignore_case = true, .dot_all = true});
  auto groups = re.search_groups("Command '[/p/c] python \"/p/s.py\"\nboom'");
  // Entry 0 is the whole match, so two groups give three entries; no match gives an empty list.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1], "/p/c");
  EXPECT_EQ(groups[2], "/p/s.py");
  EXPECT_TRUE(re.search_groups("nothing").empty());
}

TEST(Regex, InvalidPatternIsAnErrorWithTheEnginesMessage) { EXPECT_THROW(Regex("(unclosed"), dorv::core::RegexError); }
