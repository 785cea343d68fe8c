#pragma once
// Text patterns. `Pattern` is the one small interface that queries and
// matching use; `Regex` is the Perl-style engine behind it, and the Python
// layer plugs Python's own patterns in through the same interface.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"

namespace dorv::core {

class Pattern {
 public:
  virtual ~Pattern() = default;
  // True when the pattern is found anywhere in `text` (a search, not a whole match).
  virtual bool search(std::string_view text) const = 0;
  virtual std::string source() const = 0;
};

struct RegexOptions {
  bool ignore_case = false;
  bool dot_all = false;
  bool multiline = false;
  // The match must start at the beginning of the text (it need not reach its end).
  bool anchored = false;
};

class Regex final : public Pattern {
 public:
  // Throws RegexError with the engine's message when `pattern` does not compile.
  explicit Regex(std::string pattern, RegexOptions options = {});
  ~Regex() override;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool search(std::string_view text) const override;
  std::string source() const override { return pattern_; }

  // Groups of the first match (index 0 is the whole match); empty when no match.
  // A group that did not take part is an empty text.
  std::vector<std::string> search_groups(std::string_view text) const;

 private:
  std::string pattern_;
  void* code_;  // pcre2_code_8
};

// A pattern that does not compile; Python shows it as a ValueError.
class RegexError : public std::exception, public Error {
 public:
  explicit RegexError(std::string message) : Error("RegexError"), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace dorv::core
