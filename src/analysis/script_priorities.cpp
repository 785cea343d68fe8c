/*
 * Sorts the distinct script priorities of one Container after another, parents before children, to
 * find out early whether an evaluation could order them. The sorted list is dropped; only whether
 * the sort throws counts.
 */
#include "analysis/script_priorities.hpp"

#include <vector>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/records.hpp"
#include "format/names.hpp"

namespace dorv::analysis {

void check_priorities(const store::LocalContainer& root) {
  // One association per distinct priority: equal priorities form one group
  // and are never compared with each other.
  std::vector<core::ScriptAssociation> distinct;
  for (const auto& entry : root.scripts()) {
    // An entry without a priority counts as 0, so priorities 2, 2 and none leave two values to
    // sort, 2 and 0.
    const core::Json priority = entry.is_object() && entry.contains("priority") ? entry["priority"] : core::Json(0);
    bool seen = false;
    for (const auto& association : distinct) seen = seen || association.priority() == priority;
    if (!seen) distinct.emplace_back(core::Json{{"priority", priority}});
  }
  try {
    core::sort_associations(distinct);
  } catch (const core::TypeError& e) {
    // The sort's own error knows only the values; the file is added here.
    const std::string file = core::utf8_from_path(core::path_from_utf8(root.path()) / format::scripts_file_name);
    throw core::TypeError(std::string(e.what()) + ": the priorities in " + file + " cannot be compared");
  }
  for (const auto& child : root.children()) check_priorities(*child);
}

}  // namespace dorv::analysis
