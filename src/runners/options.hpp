#pragma once
// Keyword options of the run function and the evaluators: a JSON object.
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace dorv::runners {

// The option's value when present, else `fallback`.
core::Json get_kwarg(const std::string& key, const core::Json& options, const core::Json& fallback);

// Throws TypeError "{function}() got an unexpected keyword argument '{key}'"
// for the first key of `options` that is not in `allowed`; a non-object too.
void check_kwargs(const core::Json& options, std::string_view function, std::initializer_list<std::string_view> allowed);

// Python truth of an option value: false, null, 0, "" and empty lists are false.
bool truthy(const core::Json& value);

// `scripts` option: null (all scripts) or a list; anything else throws TypeError.
void check_scripts_option(const core::Json& scripts);

}  // namespace dorv::runners
