#pragma once
// Keyword options of the run function and the evaluators: a JSON object, as
// Python passes them. Read into the typed options (run_options.hpp and each
// back-end's) where a keyword caller comes in, nowhere else.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "runners/run_options.hpp"

namespace dorv::runners {

// The option's value when present, else `fallback`.
core::Json get_kwarg(const std::string& key, const core::Json& options, const core::Json& fallback);

// Throws TypeError "{function}() got an unexpected keyword argument '{key}'"
// for the first key of `options` that is not in `allowed`; a non-object too.
void check_kwargs(const core::Json& options, std::string_view function,
                  std::initializer_list<std::string_view> allowed);
void check_kwargs(const core::Json& options, std::string_view function, const std::vector<std::string>& allowed);

// Python truth of an option value: false, null, 0, "" and empty lists are false.
bool truthy(const core::Json& value);

// `scripts` option: null (all scripts) or a list; anything else throws TypeError.
void check_scripts_option(const core::Json& scripts);

// The `scripts` option read (checked as above); entries that are not texts
// never name a script and are left out.
ScriptSelection script_selection(const core::Json& scripts);

// The shared options of a keyword form: scripts, ignore_errors, verbose.
RunOptions run_options(const core::Json& options);

}  // namespace dorv::runners
