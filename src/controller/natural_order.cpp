#include "controller/natural_order.hpp"

namespace dorv::controller {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// <0, 0, >0 as `a` sorts before, with, after `b` ignoring case and leading
// zeros; `zeros` gets the first difference in leading zeros.
int compare_loosely(std::string_view a, std::string_view b, int& zeros) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t a_start = i, b_start = j;
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      const std::size_t a_zeros = i - a_start, b_zeros = j - b_start;
      a_start = i, b_start = j;
      while (i < a.size() && digit(a[i])) ++i;
      while (j < b.size() && digit(b[j])) ++j;
      const std::size_t a_len = i - a_start, b_len = j - b_start;
      if (a_len != b_len) return a_len < b_len ? -1 : 1;
      if (const int c = a.substr(a_start, a_len).compare(b.substr(b_start, b_len)); c != 0) return c;
      if (zeros == 0 && a_zeros != b_zeros) zeros = a_zeros < b_zeros ? -1 : 1;
      continue;
    }
    const unsigned char x = static_cast<unsigned char>(lower(a[i])), y = static_cast<unsigned char>(lower(b[j]));
    if (x != y) return x < y ? -1 : 1;
    ++i, ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  int zeros = 0;
  if (const int c = compare_loosely(a, b, zeros); c != 0) return c < 0;
  if (zeros != 0) return zeros < 0;
  return a < b;
}

}  // namespace dorv::controller
