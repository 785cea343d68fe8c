#pragma once
// A back-end's own options, each declared once: its keyword, the command
// line's flags, help and kind, and how its keyword value is read into the
// back-end's options struct. The keyword reader, the evaluator's option list
// and the command line all come from that one table.
#include <functional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace dorv::runners {

// An option as the command line offers it; the command line turns what it
// was given into the keyword value the table's reader takes.
struct OptionInfo {
  enum class Kind {
    flag,            // false; true when given
    optional_int,    // false when absent, true without a value, else the integer
    optional_count,  // null when absent, `bare_value` without a value, else the integer
    text,            // null when absent, else the text
  };
  std::string key;    // keyword of the run options
  std::string flags;  // as the command line declares it: "-t,--tasks"
  std::string help;
  Kind kind = Kind::flag;
  long long bare_value = 0;
};

template <class Options>
struct BackendOption {
  OptionInfo info;
  // Reads a present keyword value into its member of `into`; throws
  // TypeError or ValueError naming the option for a value it refuses.
  std::function<void(const core::Json& value, Options& into)> read;
};

template <class Options>
using OptionTable = std::vector<BackendOption<Options>>;

// The keyword form read through `table`, in its order: an option that is
// absent (or a form that is no object) keeps the struct's default.
template <class Options>
Options read_options(const OptionTable<Options>& table, const core::Json& keywords) {
  Options typed;
  if (!keywords.is_object()) return typed;
  for (const auto& option : table) {
    const auto it = keywords.find(option.info.key);
    if (it != keywords.end()) option.read(*it, typed);
  }
  return typed;
}

// What the command line offers of `table`, in its order.
template <class Options>
std::vector<OptionInfo> option_infos(const OptionTable<Options>& table) {
  std::vector<OptionInfo> infos;
  for (const auto& option : table) infos.push_back(option.info);
  return infos;
}

}  // namespace dorv::runners
