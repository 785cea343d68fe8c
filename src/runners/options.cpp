/*
 * Checks keyword options held as JSON and converts them to typed values. A caller's keys are
 * tested by check_kwargs, which run_options does not call itself, so unknown keys pass through
 * run_options unnoticed. The resulting selection is what selected later tests each script id
 * against.
 */
#include "runners/options.hpp"

#include <algorithm>

#include "core/errors.hpp"

namespace dorv::runners {

core::Json get_kwarg(const std::string& key, const core::Json& options, const core::Json& fallback) {
  if (options.is_object()) {
    auto it = options.find(key);
    // A key that is present with null yields null, not the fallback; truthy and script_selection
    // both accept null.
    if (it != options.end()) return *it;
  }
  return fallback;
}

void check_kwargs(const core::Json& options, std::string_view function,
                  std::initializer_list<std::string_view> allowed) {
  check_kwargs(options, function, std::vector<std::string>(allowed.begin(), allowed.end()));
}

void check_kwargs(const core::Json& options, std::string_view function, const std::vector<std::string>& allowed) {
  // Null counts as no options given.
  if (options.is_null()) return;
  if (!options.is_object()) throw core::TypeError(std::string(function) + "() options must be a map");
  for (const auto& item : options.items()) {
    if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end()) {
      throw core::TypeError(std::string(function) + "() got an unexpected keyword argument '" + item.key() + "'");
    }
  }
}

bool truthy(const core::Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<long long>() != 0;
  if (value.is_number_unsigned()) return value.get<unsigned long long>() != 0;
  if (value.is_number_float()) return value.get<double>() != 0.0;
  // Only emptiness matters here, so the texts "0" and "false" are both true.
  if (value.is_string() || value.is_array() || value.is_object()) return !value.empty();
  return true;
}

void check_scripts_option(const core::Json& scripts) {
  if (!scripts.is_null() && !scripts.is_array())
    throw core::TypeError("Parameter scripts must be None or a list of paths.");
}

ScriptSelection script_selection(const core::Json& scripts) {
  check_scripts_option(scripts);
  // No selection means every script, whereas an empty list selects none, so the two must stay
  // distinct.
  if (scripts.is_null()) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& entry : scripts) {
    // A list of "a" and 3 selects just "a"; a list holding only 3 becomes an empty selection and
    // runs nothing, not everything.
    if (entry.is_string()) ids.push_back(entry.get<std::string>());
  }
  return ids;
}

RunOptions run_options(const core::Json& options) {
  RunOptions typed;
  typed.scripts = script_selection(get_kwarg("scripts", options, nullptr));
  typed.ignore_errors = truthy(get_kwarg("ignore_errors", options, false));
  typed.verbose = truthy(get_kwarg("verbose", options, false));
  return typed;
}

bool selected(const ScriptSelection& scripts, const std::string& script_id) {
  return !scripts || std::find(scripts->begin(), scripts->end(), script_id) != scripts->end();
}

}  // namespace dorv::runners
