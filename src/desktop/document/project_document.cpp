#include "desktop/document/project_document.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <exception>

#include "controller/natural_order.hpp"
#include "controller/parser/dorv_parser.hpp"
#include "core/errors.hpp"
#include "desktop/document/project_watcher.hpp"
#include "desktop/lib/background_pool.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/resource_loading.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace dorv::desktop {

namespace {

QString qid(const std::string& id) { return QString::fromStdString(id); }

void collect_failures(const controller::Container& node, std::vector<controller::ReadFailure>& out) {
  if (node.read_failure()) out.push_back(*node.read_failure());
  out.insert(out.end(), node.unreadable_assets.begin(), node.unreadable_assets.end());
  for (const auto& child : node.children) collect_failures(*child, out);
}

}  // namespace

bool Selection::has_assets() const {
  return std::any_of(assets.begin(), assets.end(), [](const auto& entry) { return !entry.second.isEmpty(); });
}

ProjectDocument::ProjectDocument(QObject* parent, int io_timeout_ms)
    : QObject(parent), session_(new AnalysisSession(this, io_timeout_ms)), watcher_(new ProjectWatcher(this)) {
  connect(session_, &AnalysisSession::message, this, &ProjectDocument::message);
  connect(watcher_, &ProjectWatcher::changed, this, &ProjectDocument::reread_from_disk);
  // A data file changed in place changes a status, not the tree: only the status is read again.
  connect(watcher_, &ProjectWatcher::dataChanged, this, [this] { refresh_status(AnalysisSession::RefreshWhen::free); });
  // Every new tree is watched anew; a subtree read again only in its part.
  connect(this, &ProjectDocument::rootChanged, this, [this] { watcher_->watch(root_.get()); });
  connect(this, &ProjectDocument::subtreeReloaded, this, [this](const QString& id) {
    if (const controller::Container* node = container(id)) watcher_->watch_subtree(*node);
  });
}

bool ProjectDocument::load(const QString& path, const std::set<QString>& collapsed) {
  if (held()) {
    pending_load_.emplace(path, collapsed);
    return true;
  }
  // A read under way on the pool is older than this one.
  ++generation_;
  status_with_open_ = false;
  std::shared_ptr<controller::Container> parsed;
  try {
    if (!path.isEmpty()) parsed = controller::DorvParser::parse_as_project(path.toStdString());
  } catch (const std::exception& error) {
    // The tree stays as it was: better an old picture than none.
    emit message(Message::error(error_text(error), error));
    return false;
  }
  show(path, std::move(parsed), collapsed);
  return true;
}

void ProjectDocument::open(const QString& path, const std::set<QString>& collapsed) {
  // No root (the project was closed): nothing to read.
  if (path.isEmpty()) {
    // Said before the tree goes, as any open says it before its read.
    set_root_path(path);
    load(path, collapsed);
    return;
  }
  const int generation = ++generation_;
  if (loading_ == 0) collapse_when_read_.clear();
  if (reads_under_way() == 0) emit loadingChanged(true);
  ++loading_;
  // The root is this one from now on, not once the read arrives: the views
  // follow it at once, and what they lay over the coming tree (collapse)
  // waits for it.
  set_root_path(path);
  // The status is read beside the tree rather than after it: the badges come
  // as soon as both are there.
  session_->project_changed();
  status_with_open_ = QFileInfo::exists(QDir(path).filePath(QStringLiteral("_container.json")));
  if (status_with_open_) session_->refresh_status(path);
  QPointer<ProjectDocument> self(this);
  const bool natural = natural_order_;
  background_pool(Background::project).start([self, generation, path, collapsed, natural] {
    std::shared_ptr<controller::Container> parsed;
    std::optional<Message> failure;
    try {
      if (!path.isEmpty()) parsed = controller::DorvParser::parse_as_project(path.toStdString());
      if (parsed && natural) controller::sort_naturally(*parsed);
    } catch (const std::exception& error) {
      failure = Message::error(error_text(error), error);
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, path, collapsed, natural, parsed = std::move(parsed),
         failure = std::move(failure)]() mutable {
          if (self == nullptr) return;
          --self->loading_;
          if (self->reads_under_way() == 0) emit self->loadingChanged(false);
          if (generation != self->generation_) return;
          if (failure) {
            emit self->message(*failure);
            return;
          }
          // A node's menu is open: the tree it acts on stays until it closes.
          // The same project read again keeps what was collapsed meanwhile.
          auto all = self->root_ && path == self->tree_path_ ? self->collapsed_ids() : collapsed;
          all.merge(std::exchange(self->collapse_when_read_, {}));
          if (self->held()) {
            self->pending_load_.emplace(path, all);
            return;
          }
          self->show(path, std::move(parsed), all, natural || !self->natural_order_);
        },
        Qt::QueuedConnection);
  });
}

void ProjectDocument::collapse(const std::set<QString>& ids) {
  if (loading()) {
    collapse_when_read_.insert(ids.begin(), ids.end());
    return;
  }
  for (const QString& id : ids) {
    if (state(id) != nullptr) set_expanded(id, false);
  }
}

void ProjectDocument::show(const QString& path, std::shared_ptr<controller::Container> parsed,
                           const std::set<QString>& collapsed, bool sorted) {
  set_root_path(path);
  tree_path_ = path;
  replace_root(std::move(parsed), collapsed, sorted);
  report_unreadable();
  emit loaded();
  // Every read of the tree: a new root, a change on disk, the end of an
  // analysis; the one an open asked for already is on its way.
  if (std::exchange(status_with_open_, false) && root_ && qid(root_->id()) == path) return;
  session_->project_changed();
  refresh_status();
}

void ProjectDocument::reread_subtree(const QString& id) {
  if (held()) {
    pending_subtrees_.push_back(id);
    return;
  }
  const controller::Container* node = container(id);
  if (node == nullptr || node->read_failure() || node == root_.get()) {
    reread_project();
    return;
  }
  // Read apart on the pool, as though in its place: the folders above it
  // tell a link back up the tree.
  std::vector<std::string> ancestors;
  for (const controller::Container* up = node->parent(); up != nullptr; up = up->parent())
    ancestors.push_back(up->id());
  const int generation = subtree_generation_[id] = ++subtree_reads_started_;
  const int whole = generation_;
  if (reads_under_way() == 0) emit loadingChanged(true);
  ++subtree_reads_;
  QPointer<ProjectDocument> self(this);
  const bool natural = natural_order_;
  background_pool(Background::project).start([self, id, generation, whole, natural, ancestors = std::move(ancestors)] {
    std::shared_ptr<controller::Container> fresh;
    try {
      fresh = controller::Container::read_detached(id.toStdString(), ancestors);
      if (natural) controller::sort_naturally(*fresh);
    } catch (const std::exception&) {
      // No longer a Container of its own (renamed, removed, broken): the
      // whole project says what it is now.
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, id, generation, whole, natural, fresh = std::move(fresh)]() mutable {
          if (self == nullptr) return;
          const auto started = self->subtree_generation_.find(id);
          const bool newest = started != self->subtree_generation_.end() && started->second == generation;
          if (newest) self->subtree_generation_.erase(started);
          const bool latest = newest && whole == self->generation_;
          --self->subtree_reads_;
          if (self->reads_under_way() == 0) emit self->loadingChanged(false);
          // Only the latest read of this Container counts, and none that a
          // read of the whole project started since replaces anyway.
          if (!latest) return;
          if (!fresh) {
            self->reread_project();
          } else if (self->held()) {
            // A node's menu is open: its subtree stays until it closes.
            self->pending_subtrees_.push_back(id);
          } else {
            self->splice_subtree(id, std::move(fresh), natural || !self->natural_order_);
          }
        },
        Qt::QueuedConnection);
  });
}

void ProjectDocument::splice_subtree(const QString& id, std::shared_ptr<controller::Container> fresh, bool sorted) {
  auto found = states_.find(id);
  // Gone meanwhile with a subtree read again above it, which shows what is there.
  if (found == states_.end() || !root_ || found->second.index_path.empty()) return;
  const std::vector<std::size_t> path = found->second.index_path;
  std::vector<std::size_t> above = path;
  above.pop_back();
  const std::set<QString> collapsed = collapsed_ids();
  if (natural_order_ && !sorted) controller::sort_naturally(*fresh);
  root_->descendant_from_path(above).replace_child(path.back(), fresh);
  drop_states_below(*fresh);
  add_states(*fresh, path, collapsed);
  emit subtreeReloaded(id);
  prune_selection();
  report_unreadable();
  emit loaded();
  session_->project_changed();
  refresh_status();
}

void ProjectDocument::reread_project() { open(root_path_, collapsed_ids()); }

void ProjectDocument::reread_changed(const QStringList& containers) {
  std::vector<QString> tops;
  bool whole = containers.isEmpty() || !root_;
  for (QString id : containers) {
    while (!id.isEmpty() && state(id) == nullptr) {
      const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
      id = slash > 0 ? id.left(slash) : QString();
    }
    if (id.isEmpty() || state(id)->index_path.empty()) {
      whole = true;
      break;
    }
    tops.push_back(id);
  }
  if (whole) {
    // The whole project read again on the pool: the window answers meanwhile.
    reread_project();
    return;
  }
  const QSet<QString> named(tops.begin(), tops.end());
  QStringList outermost;
  for (const QString& id : tops) {
    bool below = outermost.contains(id);
    for (qsizetype slash = id.lastIndexOf(QLatin1Char('/')); slash > 0 && !below;
         slash = id.lastIndexOf(QLatin1Char('/'), slash - 1))
      below = named.contains(id.left(slash));
    if (!below) outermost << id;
  }
  for (const QString& id : outermost) {
    if (state(id) != nullptr) reread_subtree(id);
  }
}

void ProjectDocument::reread_after(const std::string& action, const QString& id) {
  std::optional<QString> changed;
  if (action == "child_added") {
    changed = id;
  } else if (action == "tree_duplicated" || action == "tree_excluded" || action == "properties_updated") {
    changed = parent_id(id);
  }
  if (changed) {
    reread_subtree(*changed);
  } else {
    reread_project();
  }
}

void ProjectDocument::reread_from_disk(const QStringList& containers) {
  if (held_for_disk_ && held_for_disk_()) {
    watcher_->defer(containers);
    return;
  }
  emit diskChangeStarting();
  reread_changed(containers);
  emit diskChangeDone();
}

void ProjectDocument::refresh_status(AnalysisSession::RefreshWhen when) {
  session_->refresh_status(root_ ? qid(root_->id()) : QString(), when);
}

void ProjectDocument::resume() {
  if (held() || (!pending_load_ && pending_subtrees_.empty())) return;
  const auto whole = std::exchange(pending_load_, std::nullopt);
  const auto subtrees = std::exchange(pending_subtrees_, {});
  // Called from a node's destructor of its busy guard: nothing may leave.
  try {
    if (whole) {
      load(whole->first, whole->second);
      return;
    }
    for (const QString& id : subtrees) reread_subtree(id);
  } catch (const std::exception& error) {
    emit message(Message::error(QString::fromUtf8(error.what()), error));
  }
}

void ProjectDocument::report_unreadable() {
  std::vector<controller::ReadFailure> failures;
  if (root_) collect_failures(*root_, failures);
  // Each once, while it lasts: re-reading an unchanged project (the refresh
  // button, a change elsewhere on disk) repeats nothing the tree still shows.
  std::set<std::pair<std::string, std::string>> now;
  for (const auto& failure : failures) {
    const auto key = std::pair(failure.file, failure.reason);
    now.insert(key);
    if (reported_.count(key)) continue;
    const QString file = path_from_root(QString::fromStdString(failure.file), tree_path_);
    emit message(Message{QStringLiteral("Could not read %1: %2.").arg(file, QString::fromStdString(failure.reason)),
                         MessageType::error, QString::fromStdString(failure.raw), std::nullopt});
  }
  reported_ = std::move(now);
}

void ProjectDocument::set_root_path(const QString& path) {
  if (path == root_path_) return;
  root_path_ = path;
  emit rootPathChanged(path);
}

void ProjectDocument::set_root(std::shared_ptr<controller::Container> root, const std::set<QString>& collapsed) {
  replace_root(std::move(root), collapsed, false);
}

void ProjectDocument::replace_root(std::shared_ptr<controller::Container> root, const std::set<QString>& collapsed,
                                   bool sorted) {
  const bool replaced = root_ != nullptr;
  root_ = std::move(root);
  if (root_ && natural_order_ && !sorted) controller::sort_naturally(*root_);
  states_.clear();
  if (root_) add_states(*root_, {}, collapsed);
  emit rootChanged();
  prune_selection();
#ifdef __GLIBC__
  // The tree let go of stays in the allocator's free lists, where a long-lived
  // window would keep it; it goes back to the system, off the window's thread.
  if (replaced) background_pool(Background::project).start([] { malloc_trim(0); });
#endif
}

void ProjectDocument::reload_subtree(const QString& id) {
  auto found = states_.find(id);
  if (found == states_.end() || !root_) throw core::KeyError("No node state for " + id.toStdString());
  const std::vector<std::size_t> path = found->second.index_path;
  controller::Container& node = root_->descendant_from_path(path);
  const std::set<QString> collapsed = collapsed_ids();
  node.reload(true);
  if (natural_order_) controller::sort_naturally(node);
  drop_states_below(node);
  add_states(node, path, collapsed);
  emit subtreeReloaded(id);
  prune_selection();
}

void ProjectDocument::add_states(const controller::Container& node, std::vector<std::size_t> index_path,
                                 const std::set<QString>& collapsed) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    auto child_path = index_path;
    child_path.push_back(i);
    add_states(*node.children[i], std::move(child_path), collapsed);
  }
  const QString id = qid(node.id());
  states_[id] = NodeState{!collapsed.count(id), std::move(index_path), {}};
}

void ProjectDocument::drop_states_below(const controller::Container& node) {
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

const NodeState* ProjectDocument::state(const QString& id) const {
  auto found = states_.find(id);
  return found == states_.end() ? nullptr : &found->second;
}

controller::Container* ProjectDocument::container(const QString& id) const {
  const NodeState* found = state(id);
  if (found == nullptr || !root_) return nullptr;
  return &root_->descendant_from_path(found->index_path);
}

std::optional<QString> ProjectDocument::parent_id(const QString& id) const {
  const NodeState* found = state(id);
  if (found == nullptr || found->index_path.empty() || !root_) return std::nullopt;
  auto path = found->index_path;
  path.pop_back();
  return qid(root_->descendant_from_path(path).id());
}

bool ProjectDocument::contains(const QString& container_id, const std::optional<QString>& asset_id) const {
  const controller::Container* node = container(container_id);
  if (node == nullptr) return false;
  if (!asset_id) return true;
  const std::string asset = asset_id->toStdString();
  return std::any_of(node->assets.begin(), node->assets.end(),
                     [&](const auto& candidate) { return candidate->id() == asset; });
}

std::optional<std::pair<QString, std::optional<QString>>> ProjectDocument::resource_at(const QString& path) const {
  // The ids are the root path and the folders below it as named there.
  const QString canonical_root = QFileInfo(tree_path_).canonicalFilePath();
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (tree_path_.isEmpty() || canonical.isEmpty() || canonical_root.isEmpty()) return std::nullopt;
  if (canonical != canonical_root && !canonical.startsWith(canonical_root + '/')) return std::nullopt;
  QString id = tree_path_ + canonical.mid(canonical_root.size());
  if (!QFileInfo(id).isDir()) id = QFileInfo(id).path();
  // Up to the Asset or Container that holds it (a note, a file in a folder of an Asset).
  std::optional<QString> asset;
  while (!contains(id)) {
    if (id.size() <= tree_path_.size()) return std::nullopt;
    const QString container = QFileInfo(id).path();
    if (contains(container, id)) asset = id;
    id = container;
  }
  return std::pair(id, asset);
}

void ProjectDocument::expand_above(const QString& id) {
  for (auto above = parent_id(id); above; above = parent_id(*above)) {
    if (!expanded(*above)) set_expanded(*above, true);
  }
}

bool ProjectDocument::expanded(const QString& id) const {
  const NodeState* found = state(id);
  return found != nullptr && found->visible;
}

void ProjectDocument::set_expanded(const QString& id, bool expanded) {
  auto found = states_.find(id);
  if (found == states_.end()) throw core::KeyError("No node state for " + id.toStdString());
  if (found->second.visible == expanded) return;
  found->second.visible = expanded;
  emit expandedChanged(id, expanded);
}

std::set<QString> ProjectDocument::collapsed_ids() const {
  std::set<QString> ids;
  for (const auto& [id, state] : states_) {
    if (!state.visible) ids.insert(id);
  }
  return ids;
}

NodeState* ProjectDocument::view_state(const QString& id) {
  auto found = states_.find(id);
  return found == states_.end() ? nullptr : &found->second;
}

void ProjectDocument::set_preview(std::optional<controller::ContainerFields> preview) {
  preview_ = preview;
  emit previewChanged();
}

bool ProjectDocument::asset_selected(const QString& container_id, const QString& asset_id) const {
  return selected_assets_of(container_id).contains(asset_id);
}

QStringList ProjectDocument::selected_assets_of(const QString& container_id) const {
  for (const auto& [container, assets] : selection_.assets) {
    if (container == container_id) return assets;
  }
  return {};
}

void ProjectDocument::select_container(const QString& id) {
  if (selection_.containers.contains(id)) return;
  selection_.containers << id;
  emit containerSelectionChanged(id, true);
  emit selectionChanged();
}

void ProjectDocument::deselect_container(const QString& id) {
  if (selection_.containers.removeAll(id) == 0) return;
  emit containerSelectionChanged(id, false);
  emit selectionChanged();
}

void ProjectDocument::clear_container_selection() {
  const QStringList selected = selection_.containers;
  for (const QString& id : selected) deselect_container(id);
}

void ProjectDocument::select_asset(const QString& container_id, const QString& asset_id) {
  auto found = std::find_if(selection_.assets.begin(), selection_.assets.end(),
                            [&](const auto& entry) { return entry.first == container_id; });
  if (found == selection_.assets.end()) {
    selection_.assets.emplace_back(container_id, QStringList());
    found = std::prev(selection_.assets.end());
  }
  if (found->second.contains(asset_id)) return;
  found->second << asset_id;
  emit assetSelectionChanged(container_id, asset_id, true);
  emit selectionChanged();
}

void ProjectDocument::deselect_asset(const QString& container_id, const QString& asset_id) {
  auto found = std::find_if(selection_.assets.begin(), selection_.assets.end(),
                            [&](const auto& entry) { return entry.first == container_id; });
  // The Container keeps its entry, empty: the order of first selection stays.
  if (found == selection_.assets.end() || found->second.removeAll(asset_id) == 0) return;
  emit assetSelectionChanged(container_id, asset_id, false);
  emit selectionChanged();
}

void ProjectDocument::clear_asset_selection() {
  const Selection::Assets selected = selection_.assets;
  for (const auto& [container, assets] : selected) {
    for (const QString& asset : assets) deselect_asset(container, asset);
  }
}

void ProjectDocument::prune_selection() {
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
  const auto gone = std::remove_if(selection_.assets.begin(), selection_.assets.end(),
                                   [this](const auto& entry) { return !contains(entry.first); });
  selection_.assets.erase(gone, selection_.assets.end());
}

}  // namespace dorv::desktop
