/*
 * Turns the files a load could not read into reasons of a status, using one index from normalized
 * Container id to position. A first pass overwrites the reason of each Container that such a file
 * counts against. A second gives "child out of date" to Containers still without a reason, and
 * relies on children standing before their parents in the list.
 */
#include "analysis/unreadable_status.hpp"

#include <unordered_map>
#include <unordered_set>

#include "analysis/run_state.hpp"
#include "core/paths.hpp"

namespace dorv::analysis {

void add_unreadable_reasons(const store::LocalDB& db, std::vector<ContainerStatus>& statuses) {
  if (db.unreadable().empty()) return;
  const core::Os os = core::host_os();
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < statuses.size(); ++i) index.emplace(core::normalize_lexically(statuses[i].id, os), i);

  std::unordered_set<std::size_t> marked;
  for (const store::UnreadableFile& file : db.unreadable()) {
    const auto found = index.find(core::normalize_lexically(file.container, os));
    // insert() refuses a position already marked, so a Container keeps the reason from its first
    // file.
    if (found == index.end() || !marked.insert(found->second).second) continue;
    statuses[found->second].reason =
        Reason{std::string(cannot_be_read), relative_to_root(db.root(), file.file) + ": " + file.reason};
  }
  if (marked.empty()) return;
  // Children finish first, so one pass in order reaches every ancestor.
  for (ContainerStatus& status : statuses) {
    if (status.reason) continue;
    for (const std::string& child : status.children) {
      const auto found = index.find(core::normalize_lexically(child, os));
      if (found != index.end() && statuses[found->second].reason) {
        status.reason = Reason{"child out of date", statuses[found->second].relative};
        break;
      }
    }
  }
}

}  // namespace dorv::analysis
