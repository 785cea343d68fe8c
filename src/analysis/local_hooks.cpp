/*
 * Builds the lookup functions through which an evaluator reads a loaded database. Each returned
 * function holds a shared pointer to what it reads, so it stays valid after its maker returns.
 */
#include "analysis/local_hooks.hpp"

#include <filesystem>
#include <string>
#include <unordered_map>

#include "core/errors.hpp"
#include "core/paths.hpp"

namespace dorv::analysis {

runners::GetContainer local_get_container(std::shared_ptr<const store::LocalDB> db) {
  // Indexed once: an evaluation looks up every Container, and a scan per
  // lookup made wide trees quadratic. The database is a snapshot.
  using Index = std::unordered_map<std::string, store::LocalCollection::ObjectPtr>;
  // Shared, so copies of the returned function use one map. If two objects had the same id,
  // emplace would keep the first.
  auto index = std::make_shared<Index>();
  for (const auto& object : db->containers().objects()) index->emplace(object->id(), object);
  return [db, index](const std::string& id) -> runners::ContainerSource {
    const std::string normalised = core::normalize_lexically(id, core::host_os());
    const auto found = index->find(normalised);
    if (found == index->end()) throw core::DorvError("Could not find Container at " + normalised + ".");
    return found->second->to_json();
  };
}

runners::GetScriptInfo local_get_script_info(std::shared_ptr<const store::LocalDB> db) {
  return [db](const core::Json& script) {
    if (!script.is_string())
      throw core::TypeError("A script association's script must be a path, not " + script.dump());
    // Joining with an absolute path drops the left side: root "/p" with "a/s.py" gives
    // "/p/a/s.py", while "/x/s.py" stays as it is.
    const std::filesystem::path joined = std::filesystem::path(db->root()) / script.get<std::string>();
    const std::string path = core::normalize_lexically(joined.string(), core::host_os());
    return std::make_pair(path, path);
  };
}

runners::GetContainer without_children_of(const std::string& root, runners::GetContainer get_container) {
  const std::string root_id = core::normalize_lexically(root, core::host_os());
  return [root_id, get_container](const std::string& id) -> runners::ContainerSource {
    runners::ContainerSource source = get_container(id);
    // Both ids are normalised before comparing, so "/p/a/../b" matches "/p/b". Other Containers
    // pass through untouched.
    if (core::normalize_lexically(id, core::host_os()) != root_id) return source;
    // The source may hold either form; the children are emptied in a separate JSON value, not in
    // the source.
    core::Json json = std::holds_alternative<core::Json>(source) ? std::get<core::Json>(source)
                                                                 : std::get<core::Container>(source).to_json();
    json["children"] = core::Json::array();
    return json;
  };
}

}  // namespace dorv::analysis
