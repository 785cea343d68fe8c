#pragma once
// The environment of a script process.
#include <string>
#include <vector>

namespace dorv::runners {

// "NAME=value" entries.
using Environment = std::vector<std::string>;

// The current process's environment.
Environment current_environment();

// `env` with NAME set to `value` (replacing an entry of that name).
void set_env(Environment& env, const std::string& name, const std::string& value);

// A copy of this process's environment with DORV_CONTAINER_ID and
// DORV_SCRIPT_ID set.
Environment create_dorv_env(const std::string& container_id, const std::string& script_id);

}  // namespace dorv::runners
