/*
 * Lowers UTF-8 text one code point at a time: decode, look up in a table of ranges, encode again.
 * Malformed bytes are replaced rather than reported, so any input gives a result. The table holds
 * one-to-one mappings only, which is why the one capital that becomes two code points is handled
 * in the main loop.
 */
#include "controller/lower_case.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace dorv::controller {

namespace {

// One run of capitals: first, first + step and so on up to last, each lowered by adding delta. The
// rows must be sorted by first and must not overlap, and step must not be 0.
struct Row {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t step;
  std::int32_t delta;
};

constexpr Row rows[] = {
#include "controller/lower_case_table.inc"
};

constexpr char32_t replacement = 0xFFFD;

// The code point at `text[i]`, advancing `i`; U+FFFD (one byte used) for a
// byte that starts no valid sequence.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    ++i;
    return replacement;
  }
  if (i + length > text.size()) {
    ++i;
    return replacement;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so decoding resumes at the next byte and a valid character
      // after a broken sequence survives.
      ++i;
      return replacement;
    }
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past Unicode's end. For example, E0 80 80
  // decodes to 0, below the least value 0x800 for three bytes.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return replacement;
  }
  i += length;
  return value;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t lower(char32_t cp) {
  const auto after = std::upper_bound(std::begin(rows), std::end(rows), cp,
                                      [](char32_t value, const Row& row) { return value < row.first; });
  // The search finds the first row starting after cp, so the row before it is the only candidate.
  // None exists when cp lies below the whole table.
  if (after == std::begin(rows)) return cp;
  const Row& row = *std::prev(after);
  // With first 0x100 and step 2, 0x102 is mapped while 0x101, an odd distance away, is returned
  // unchanged.
  if (cp > row.last || (cp - row.first) % row.step != 0) return cp;
  return static_cast<char32_t>(static_cast<std::int64_t>(cp) + row.delta);
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A leading byte-order mark is no part of the text's order.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    if (cp == 0x130) {
      // Capital I with dot above: "i" and a combining dot above.
      append_utf8(out, U'i');
      append_utf8(out, 0x307);
    } else {
      append_utf8(out, lower(cp));
    }
  }
  return out;
}

}  // namespace dorv::controller
