#pragma once
// The evaluators' hook table: how an evaluator reaches its project. Both
// back-ends share it.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json.hpp"
#include "core/records.hpp"

namespace dorv::runners {

// What `get_container` hands back: a record, or a mapping to build one from.
using ContainerSource = std::variant<core::Container, core::Json>;

using GetContainer = std::function<ContainerSource(const std::string& id)>;
// (script id, script path) of an association's `script` value.
using GetScriptInfo = std::function<std::pair<std::string, std::string>(const core::Json& script)>;
// Raising stops the evaluation; returning lets it go on.
using ScriptError = std::function<void(const std::exception& error, const std::string& script_id,
                                       const core::Container& container, bool ignore_errors)>;
using AssetsAdded = std::function<void(const std::vector<core::Json>& assets)>;
using Complete = std::function<void()>;

using HookFunction = std::variant<GetContainer, GetScriptInfo, ScriptError, AssetsAdded, Complete>;

struct Hooks {
  GetContainer get_container;
  GetScriptInfo get_script_info;
  ScriptError script_error;
  AssetsAdded assets_added;
  Complete complete;
};

// Hook names in table order.
inline constexpr std::string_view hook_names[] = {"get_container", "get_script_info", "script_error", "assets_added",
                                                  "complete"};

// Replaces the named hook. A name outside the table throws ValueError
// "Invalid hook name."; a function of another hook's kind throws TypeError.
void register_hook(Hooks& hooks, std::string_view name, HookFunction function);

// "Required hook get_container is not set." / "... get_script_info ..." (DorvError).
void require_hooks(const Hooks& hooks);

// The record behind a `get_container` result.
core::Container to_container(ContainerSource source);

// A Container's id as log lines and command texts show it.
std::string container_id_text(const core::Container& container);

}  // namespace dorv::runners
