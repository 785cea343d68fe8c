/*
 * Keeps the parsed Container tree together with a map from id to NodeState, and reports changes by
 * signals. Each state holds an index path, the child positions that lead from the root to its
 * Container, so a lookup by id goes through the map and then walks the tree. The two must change
 * together: a new root or re-read subtree is sorted first, then its states are rebuilt, then the
 * signal goes out, and the selection is pruned last. Clearing and pruning reuse the deselect
 * methods, which emit only when something was taken out.
 */
#include "desktop/components/project_tree/project_model.hpp"

#include <QThreadPool>
#include <algorithm>

#include "controller/natural_order.hpp"
#include "core/errors.hpp"
#include "desktop/lib/background_pool.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace dorv::desktop {

namespace {

QString qid(const std::string& id) { return QString::fromStdString(id); }

}  // namespace

// An entry can be empty, since deselecting its last Asset leaves it in place, so entries alone do
// not mean that an Asset is selected.
bool Selection::has_assets() const {
  return std::any_of(assets.begin(), assets.end(), [](const auto& entry) { return !entry.second.isEmpty(); });
}

// The RunStatus is a child of this QObject, which deletes it with itself.
ProjectModel::ProjectModel(QObject* parent) : QObject(parent), run_status_(new RunStatus(this)) {}

void ProjectModel::set_root_path(const QString& path) {
  if (path == root_path_) return;
  root_path_ = path;
  emit rootPathChanged(path);
}

void ProjectModel::set_root(std::shared_ptr<controller::Container> root, const std::set<QString>& collapsed) {
  const bool replaced = root_ != nullptr;
  root_ = std::move(root);
  // Sorting comes before the states: index paths are positions in `children`, and a later sort
  // would leave them pointing at other Containers.
  if (root_ && natural_order_) controller::sort_naturally(*root_);
  states_.clear();
  if (root_) add_states(*root_, {}, collapsed);
  // The states are complete by now, so a directly connected slot can look up ids of the new tree.
  // The selection may still hold ids of the old one until it is pruned below.
  emit rootChanged();
  prune_selection();
#ifdef __GLIBC__
  // The tree let go of stays in the allocator's free lists, where a long-lived
  // window would keep it; it goes back to the system, off the window's thread.
  if (replaced) background_pool(Background::project).start([] { malloc_trim(0); });
#endif
}

void ProjectModel::reload_subtree(const QString& id) {
  auto found = states_.find(id);
  if (found == states_.end() || !root_) throw core::KeyError("No node state for " + id.toStdString());
  const std::vector<std::size_t> path = found->second.index_path;
  controller::Container& node = root_->descendant_from_path(path);
  // Taken before the states are dropped, as they are the record of what was collapsed. It covers
  // the whole tree; ids that are gone simply match nothing later.
  const std::set<QString> collapsed = collapsed_ids();
  // Reading can throw, so it comes before the first change to the states.
  node.reload(true);
  if (natural_order_) controller::sort_naturally(node);
  drop_states_below(node);
  // This replaces the node's own state too, so its widget pointer is null until set_widget is
  // called again.
  add_states(node, path, collapsed);
  emit subtreeReloaded(id);
  prune_selection();
}

// Children go first so that `index_path` can be moved into the node's own state at the end. The
// root has the empty path, the second child of its first child {0, 1}. If a node and a descendant
// share an id, the node's state is written last and wins.
void ProjectModel::add_states(const controller::Container& node, std::vector<std::size_t> index_path,
                              const std::set<QString>& collapsed) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    auto child_path = index_path;
    child_path.push_back(i);
    add_states(*node.children[i], std::move(child_path), collapsed);
  }
  const QString id = qid(node.id());
  states_[id] = NodeState{!collapsed.count(id), std::move(index_path), nullptr};
}

// Leaves the node's own state in place. With prefix {0, 1}, the path {0, 1, 3} goes, while {0, 1}
// is not longer than the prefix and {0, 2, 3} does not start with it, so both stay.
void ProjectModel::drop_states_below(const controller::Container& node) {
  // The states under the node's index path: its children may be other
  // objects now, so the paths, not the objects, say what was below.
  const auto& top = states_.at(qid(node.id())).index_path;
  const auto prefix = top;
  for (auto it = states_.begin(); it != states_.end();) {
    const auto& path = it->second.index_path;
    const bool below = path.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
    it = below ? states_.erase(it) : std::next(it);
  }
}

const NodeState* ProjectModel::state(const QString& id) const {
  auto found = states_.find(id);
  return found == states_.end() ? nullptr : &found->second;
}

// The pointer leads into the tree held by `root_`; do not keep it across set_root or
// reload_subtree, which can replace the object.
controller::Container* ProjectModel::container(const QString& id) const {
  const NodeState* found = state(id);
  if (found == nullptr || !root_) return nullptr;
  return &root_->descendant_from_path(found->index_path);
}

// Dropping the last position of a path gives the parent's: {2, 0, 1} becomes {2, 0}. The root's
// path is empty, so it is ruled out before pop_back.
std::optional<QString> ProjectModel::parent_id(const QString& id) const {
  const NodeState* found = state(id);
  if (found == nullptr || found->index_path.empty() || !root_) return std::nullopt;
  auto path = found->index_path;
  path.pop_back();
  return qid(root_->descendant_from_path(path).id());
}

// With an Asset id, the Asset must be in this very Container; those of Containers below it do not
// count.
bool ProjectModel::contains(const QString& container_id, const std::optional<QString>& asset_id) const {
  const controller::Container* node = container(container_id);
  if (node == nullptr) return false;
  if (!asset_id) return true;
  const std::string asset = asset_id->toStdString();
  return std::any_of(node->assets.begin(), node->assets.end(),
                     [&](const auto& candidate) { return candidate->id() == asset; });
}

// An unknown id counts as not expanded here, while set_expanded throws for it.
bool ProjectModel::expanded(const QString& id) const {
  const NodeState* found = state(id);
  return found != nullptr && found->visible;
}

void ProjectModel::set_expanded(const QString& id, bool expanded) {
  auto found = states_.find(id);
  if (found == states_.end()) throw core::KeyError("No node state for " + id.toStdString());
  if (found->second.visible == expanded) return;
  found->second.visible = expanded;
  emit expandedChanged(id, expanded);
}

std::set<QString> ProjectModel::collapsed_ids() const {
  std::set<QString> ids;
  for (const auto& [id, state] : states_) {
    if (!state.visible) ids.insert(id);
  }
  return ids;
}

// An unknown id is passed over, and no signal tells of the change.
void ProjectModel::set_widget(const QString& id, ProjectTreeNode* widget) {
  auto found = states_.find(id);
  if (found != states_.end()) found->second.widget = widget;
}

// Emits even when the value is the same as before.
void ProjectModel::set_preview(std::optional<controller::ContainerFields> preview) {
  preview_ = preview;
  emit previewChanged();
}

bool ProjectModel::asset_selected(const QString& container_id, const QString& asset_id) const {
  return selected_assets_of(container_id).contains(asset_id);
}

QStringList ProjectModel::selected_assets_of(const QString& container_id) const {
  for (const auto& [container, assets] : selection_.assets) {
    if (container == container_id) return assets;
  }
  return {};
}

void ProjectModel::select_container(const QString& id) {
  if (selection_.containers.contains(id)) return;
  selection_.containers << id;
  emit containerSelectionChanged(id, true);
  emit selectionChanged();
}

void ProjectModel::deselect_container(const QString& id) {
  if (selection_.containers.removeAll(id) == 0) return;
  emit containerSelectionChanged(id, false);
  emit selectionChanged();
}

void ProjectModel::clear_container_selection() {
  // A copy, as deselect_container takes ids out of the very list being walked.
  const QStringList selected = selection_.containers;
  for (const QString& id : selected) deselect_container(id);
}

void ProjectModel::select_asset(const QString& container_id, const QString& asset_id) {
  auto found = std::find_if(selection_.assets.begin(), selection_.assets.end(),
                            [&](const auto& entry) { return entry.first == container_id; });
  if (found == selection_.assets.end()) {
    selection_.assets.emplace_back(container_id, QStringList());
    // emplace_back can move the vector's storage and so invalidate `found`; it is taken anew.
    found = std::prev(selection_.assets.end());
  }
  if (found->second.contains(asset_id)) return;
  found->second << asset_id;
  emit assetSelectionChanged(container_id, asset_id, true);
  emit selectionChanged();
}

void ProjectModel::deselect_asset(const QString& container_id, const QString& asset_id) {
  auto found = std::find_if(selection_.assets.begin(), selection_.assets.end(),
                            [&](const auto& entry) { return entry.first == container_id; });
  // The Container keeps its entry, empty: the order of first selection stays.
  if (found == selection_.assets.end() || found->second.removeAll(asset_id) == 0) return;
  emit assetSelectionChanged(container_id, asset_id, false);
  emit selectionChanged();
}

void ProjectModel::clear_asset_selection() {
  // Copied because deselect_asset changes the inner lists during the walk. The entries themselves
  // remain, emptied.
  const Selection::Assets selected = selection_.assets;
  for (const auto& [container, assets] : selected) {
    for (const QString& asset : assets) deselect_asset(container, asset);
  }
}

void ProjectModel::prune_selection() {
  const QStringList containers = selection_.containers;
  for (const QString& id : containers) {
    if (!contains(id)) deselect_container(id);
  }
  const Selection::Assets assets = selection_.assets;
  for (const auto& [container, ids] : assets) {
    for (const QString& asset : ids) {
      if (!contains(container, asset)) deselect_asset(container, asset);
    }
  }
  // Entries whose Container is gone are erased without a signal, as the loop above has already
  // reported their Assets. Empty entries of Containers still in the tree stay and keep their place
  // in the order.
  const auto gone = std::remove_if(selection_.assets.begin(), selection_.assets.end(),
                                   [this](const auto& entry) { return !contains(entry.first); });
  selection_.assets.erase(gone, selection_.assets.end());
}

}  // namespace dorv::desktop
