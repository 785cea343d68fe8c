/*
 * Builds a script's environment on a copy of the process's own, so the entries set here never
 * reach this process.
 */
#include "runners/dorv_env.hpp"

#include <uv.h>

namespace dorv::runners {

Environment current_environment() {
  Environment env;
  uv_env_item_t* items = nullptr;
  int count = 0;
  // On failure the list stays empty, and a script would get only the two DORV_ entries.
  if (uv_os_environ(&items, &count) != 0) return env;
  env.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) env.push_back(std::string(items[i].name) + "=" + items[i].value);
  uv_os_free_environ(items, count);
  return env;
}

void set_env(Environment& env, const std::string& name, const std::string& value) {
  // The equals sign belongs to the match: setting DORV_SCRIPT_ID leaves an entry named
  // DORV_SCRIPT_ID_OLD alone.
  const std::string prefix = name + "=";
  for (auto& entry : env) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      entry = prefix + value;
      return;
    }
  }
  env.push_back(prefix + value);
}

Environment create_dorv_env(const std::string& container_id, const std::string& script_id) {
  Environment env = current_environment();
  set_env(env, "DORV_CONTAINER_ID", container_id);
  set_env(env, "DORV_SCRIPT_ID", script_id);
  return env;
}

}  // namespace dorv::runners
