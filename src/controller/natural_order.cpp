/*
 * Sorts a Container tree by name, with runs of digits compared as numbers. Each resource gets a
 * lower-case key once, natural_less orders the keys, and the id settles equal ones; sort_naturally
 * then repeats this down the tree.
 */
#include "controller/natural_order.hpp"

#include <algorithm>
#include <string>

#include "controller/lower_case.hpp"
#include "controller/parser/container.hpp"
#include "controller/paths.hpp"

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
      // With leading zeros gone, the longer run is the larger number: "file2" comes before
      // "file10". Runs of equal length compare as text, so no number is too long to handle.
      if (a_len != b_len) return a_len < b_len ? -1 : 1;
      if (const int c = a.substr(a_start, a_len).compare(b.substr(b_start, b_len)); c != 0) return c;
      // Only the first difference counts, and only if the rest ties: "a7" comes before "a007".
      if (zeros == 0 && a_zeros != b_zeros) zeros = a_zeros < b_zeros ? -1 : 1;
      continue;
    }
    // Unsigned, so that bytes of non-ASCII characters sort after ASCII even where char is signed.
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
  // Plain byte order comes last, so only identical texts tie: "A" comes before "a".
  return a < b;
}

namespace {

std::string sort_name(const StandardResource& resource) {
  const core::Json& name = resource.name;
  std::string text = name.is_string() ? name.get<std::string>() : name.is_null() ? std::string() : name.dump();
  // A missing or empty name falls back to the last part of the resource's id.
  if (text.empty()) text = file_name(resource.id());
  return unicode_lower(text);
}

template <class Resource>
void sort_by_name(std::vector<std::shared_ptr<Resource>>& list) {
  std::vector<std::pair<std::string, std::shared_ptr<Resource>>> keyed;
  keyed.reserve(list.size());
  // std::move is only a cast here, so `item` still points to its resource while the key is made.
  for (auto& item : list) keyed.emplace_back(sort_name(*item), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (natural_less(a.first, b.first)) return true;
    if (natural_less(b.first, a.first)) return false;
    return a.second->id() < b.second->id();
  });
  list.clear();
  for (auto& [key, item] : keyed) list.push_back(std::move(item));
}

}  // namespace

// Orders the lists in place, children before their own contents; the other lists of a Container
// keep their order.
void sort_naturally(Container& node) {
  sort_by_name(node.children);
  sort_by_name(node.assets);
  for (const auto& child : node.children) sort_naturally(*child);
}

}  // namespace dorv::controller
