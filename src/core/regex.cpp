/*
 * Compiles a Perl-style pattern once with PCRE2 and runs it against many texts. The constructor
 * turns the options into compile flags and keeps the compiled code, which the destructor frees.
 * Both searches scan from offset 0 with match data of their own, so calls share nothing but the
 * compiled code, which matching does not change.
 */
#include "core/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace dorv::core {

namespace {
pcre2_code* code_of(void* p) { return static_cast<pcre2_code*>(p); }

// Frees the match data on every way out, including an exception while the group texts are being
// built. Creating it from the pattern gives it room for the whole match and all capture groups.
struct MatchData {
  explicit MatchData(pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
  pcre2_match_data* data;
};
}  // namespace

Regex::Regex(std::string pattern, RegexOptions options) : pattern_(std::move(pattern)), code_(nullptr) {
  // The pattern must be valid UTF-8, but a text with broken bytes is still searched: matches just
  // never span the invalid parts.
  uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (options.ignore_case) flags |= PCRE2_CASELESS;
  if (options.dot_all) flags |= PCRE2_DOTALL;
  if (options.multiline) flags |= PCRE2_MULTILINE;
  if (options.anchored) flags |= PCRE2_ANCHORED;
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(), flags, &error, &offset, nullptr);
  // A throw here skips the destructor, which is fine because a failed compile leaves nothing to
  // free. The reported position counts bytes, not characters.
  if (!code_) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error, buffer, sizeof buffer);
    throw RegexError(std::string(reinterpret_cast<char*>(buffer)) + " at position " + std::to_string(offset));
  }
  // The result can be ignored: without JIT support pcre2_match falls back to the interpreter.
  pcre2_jit_compile(code_of(code_), PCRE2_JIT_COMPLETE);
}

Regex::~Regex() { pcre2_code_free(code_of(code_)); }

bool Regex::search(std::string_view text) const {
  MatchData match(code_of(code_));
  int rc =
      pcre2_match(code_of(code_), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.data, nullptr);
  // Negative covers both no match and a matching error such as an exceeded limit; either reads as
  // not found.
  return rc >= 0;
}

std::vector<std::string> Regex::search_groups(std::string_view text) const {
  MatchData match(code_of(code_));
  int rc =
      pcre2_match(code_of(code_), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.data, nullptr);
  std::vector<std::string> groups;
  if (rc < 0) return groups;
  uint32_t count = pcre2_get_ovector_count(match.data);
  PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
  for (uint32_t i = 0; i < count; ++i) {
    PCRE2_SIZE start = ovector[2 * i], end = ovector[2 * i + 1];
    // rc is one more than the highest group that matched, while count covers all groups of the
    // pattern. For (a)|(b) on "a", rc is 2 and count is 3, giving "a", "a" and an empty text, so
    // indexes stay aligned with group numbers.
    if (start == PCRE2_UNSET || i >= static_cast<uint32_t>(rc)) groups.emplace_back();
    else groups.emplace_back(text.substr(start, end - start));
  }
  return groups;
}

}  // namespace dorv::core
