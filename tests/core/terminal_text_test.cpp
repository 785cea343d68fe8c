/*
 * Checks that control characters become visible escapes while other text, even a cut-off UTF-8
 * sequence, passes unchanged.
 */
#include <gtest/gtest.h>

#include "core/terminal_text.hpp"

namespace dorv::core {
namespace {

TEST(EscapeControls, ControlCharactersAreShownAndTheRestKept) {
  // The explicit length 8 keeps the text after the NUL. The C1 literal is split because its hex
  // escape would otherwise swallow the digits 31.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain name / päth", "plain name / päth"},
      {"title\x1b]0;pwned\x07", "title\\x1b]0;pwned\\x07"},
      {"clear\x1b[2J", "clear\\x1b[2J"},
      {"tab\tline\nreturn\r", "tab\\tline\\nreturn\\r"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"c1 \xc2\x9b"
       "31m and \xc2\x85",
       "c1 \\u009b31m and \\u0085"},
      {"latin \xc2\xa0 kept", "latin \xc2\xa0 kept"},
      {"cut \xc2", "cut \xc2"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_controls(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace dorv::core
