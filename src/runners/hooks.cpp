/*
 * Fills and checks the hook table and normalises what hooks return. A registration picks its slot
 * by name, then assign accepts the function only if its type is the slot's own.
 */
#include "runners/hooks.hpp"

#include "core/errors.hpp"

namespace dorv::runners {

namespace {
template <typename Function>
void assign(Function& slot, std::string_view name, HookFunction& function) {
  if (auto* given = std::get_if<Function>(&function)) {
    slot = std::move(*given);
    return;
  }
  // Thrown before the slot is touched, so the earlier hook stays in place.
  throw core::TypeError("Hook " + std::string(name) + " takes a function of another kind.");
}
}  // namespace

void register_hook(Hooks& hooks, std::string_view name, HookFunction function) {
  if (name == "get_container") return assign(hooks.get_container, name, function);
  if (name == "get_script_info") return assign(hooks.get_script_info, name, function);
  if (name == "script_error") return assign(hooks.script_error, name, function);
  if (name == "assets_added") return assign(hooks.assets_added, name, function);
  if (name == "complete") return assign(hooks.complete, name, function);
  throw core::ValueError("Invalid hook name.");
}

// An empty std::function tests false, so a hook registered with an empty function is caught here
// as well.
void require_hooks(const Hooks& hooks) {
  if (!hooks.get_container) throw core::DorvError("Required hook get_container is not set.");
  if (!hooks.get_script_info) throw core::DorvError("Required hook get_script_info is not set.");
}

core::Container to_container(ContainerSource source) {
  if (auto* record = std::get_if<core::Container>(&source)) return std::move(*record);
  return core::Container(std::get<core::Json>(source));
}

std::string container_id_text(const core::Container& container) {
  const core::Json id = container.at("_id");
  // Text is returned directly because dump would put quotes around it; a numeric id such as 7 goes
  // through dump and reads 7.
  if (id.is_string()) return id.get<std::string>();
  if (id.is_null()) return "None";
  return id.dump();
}

}  // namespace dorv::runners
