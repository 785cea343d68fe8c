#pragma once
// One open project apart from any widget: the root folder and the Container
// tree read from it (read on a worker when a project opens, re-read in part
// when a Container changes), the files that could not be read, the watcher of
// its folders, one NodeState per Container, the preview field, the user's
// selection of Containers and Assets, and the analysis session with each
// Container's status. The drawn tree, its nodes, the project view, the
// search panel, the bulk actions and the Asset preview are views over it:
// they read and change these here, so a Container off screen keeps its state
// without any widget.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controller/enums.hpp"
#include "controller/parser/container.hpp"
#include "desktop/analysis/analysis_session.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/document/node_state.hpp"
#include "desktop/lib/message.hpp"

namespace dorv::desktop {

class ProjectWatcher;

// Containers in the order they were selected; Assets by the Container they
// belong to, Containers in the order their first Asset was selected.
struct Selection {
  using Assets = std::vector<std::pair<QString, QStringList>>;
  QStringList containers;
  Assets assets;

  bool has_assets() const;
  bool operator==(const Selection&) const = default;
};

class ProjectDocument : public QObject {
  Q_OBJECT

 public:
  // `io_timeout_ms`: the analysis process's, as AnalysisSession takes it.
  explicit ProjectDocument(QObject* parent = nullptr, int io_timeout_ms = DorvRunnerProcess::default_io_timeout_ms);

  QString root_path() const { return root_path_; }
  AnalysisSession* session() const { return session_; }
  // Each Container's analysis status; the session's, never null.
  RunStatus* run_status() const { return session_->run_status(); }
  ProjectWatcher* watcher() const { return watcher_; }
  void set_root_path(const QString& path);

  // Reads the project at `path` on this thread and shows it: the root path,
  // the tree (Containers in `collapsed` collapsed), the unreadable files
  // reported, then `loaded`. A Container that cannot be read stands without
  // its subtree; each file that cannot be read is reported once as a message
  // naming it (again only after a load without that failure). Any other
  // failure is reported and keeps the tree as it was (false then). While
  // held, the read waits until resume().
  bool load(const QString& path, const std::set<QString>& collapsed = {});
  // As load, the reading on the project pool: the root path is `path` at
  // once (rootPathChanged before the read starts), the tree arrives queued
  // on this object's thread (a later load or open wins over one under way).
  void open(const QString& path, const std::set<QString>& collapsed = {});
  // The open project read again on the pool, keeping the collapsed nodes
  // (Refresh, the end of a run).
  void reread_project();
  // Whether a read on the pool (open, reread_subtree) has not arrived yet.
  bool loading() const { return reads_under_way() > 0; }
  // Collapses these Containers now, or, while a read started by open is
  // under way, in the tree it brings (what a project remembers of itself).
  void collapse(const std::set<QString>& ids);
  // Re-reads one Container's subtree on the project pool, apart from the
  // tree, and splices it in when it arrives (queued; a later re-read of the
  // same Container, or of the whole project, wins over one under way); the
  // rest of the tree and its states stay. Reads the whole project again when
  // the Container cannot be read on its own (unknown, unreadable, the root,
  // gone or broken now).
  void reread_subtree(const QString& id);
  // Re-reads what changed on disk: the outermost of the `containers` named
  // (a folder gone stands for its nearest Container still there; the whole
  // project, on the pool as open does, when that is the root, nothing is
  // named or one is unknown).
  void reread_changed(const QStringList& containers);
  // After a node's change `action` on the Container `id`: only the Container
  // whose folder changed is read again (the node itself for "child_added", its
  // parent for "tree_duplicated", "tree_excluded", "properties_updated"), the
  // whole project for any other.
  void reread_after(const std::string& action, const QString& id);
  // What the watcher reports: reread_changed between diskChangeStarting and
  // diskChangeDone, or deferred to the watcher while held for disk.
  void reread_from_disk(const QStringList& containers);
  // Computes the status anew (AnalysisSession::refresh_status) for the root read.
  void refresh_status(AnalysisSession::RefreshWhen when = AnalysisSession::RefreshWhen::now);

  // While `held` says so (a view's node runs a nested event loop), reads
  // wait; `held_for_disk` also holds the watcher's reports (a dialog is
  // open), which are deferred to the watcher. resume() runs what waited.
  void set_hold(std::function<bool()> held) { held_ = std::move(held); }
  void set_disk_hold(std::function<bool()> held) { held_for_disk_ = std::move(held); }
  bool held() const { return held_ && held_(); }
  void resume();

  // Null when the root folder is no Container or nothing was parsed yet.
  const std::shared_ptr<controller::Container>& root() const { return root_; }
  // A new tree: states anew, those in `collapsed` collapsed. The selection
  // loses what the new tree no longer holds.
  void set_root(std::shared_ptr<controller::Container> root, const std::set<QString>& collapsed = {});
  // Re-reads the Container `id` and everything below it from disk, keeping
  // the collapsed states of the ids still there. Throws what reading throws
  // (the tree is then as it was); core::KeyError for an unknown id.
  void reload_subtree(const QString& id);

  // Children and Assets in natural order of their names (the default), or as
  // the parser gives them (folder order); taken by the next set_root and
  // reload_subtree.
  bool natural_order() const { return natural_order_; }
  void set_natural_order(bool natural) { natural_order_ = natural; }

  const std::map<QString, NodeState>& states() const { return states_; }
  // Null for an id the tree does not hold.
  const NodeState* state(const QString& id) const;
  controller::Container* container(const QString& id) const;
  // The id of the Container holding `id`; absent for the root or an unknown id.
  std::optional<QString> parent_id(const QString& id) const;
  bool contains(const QString& container_id, const std::optional<QString>& asset_id = std::nullopt) const;

  // The Container, and the Asset when there is one, that holds `path` (a
  // folder or file of the project, reached by any name: links are followed);
  // absent when the tree holds no such thing.
  std::optional<std::pair<QString, std::optional<QString>>> resource_at(const QString& path) const;
  // Expands every Container above `id`, so that it is drawn.
  void expand_above(const QString& id);

  bool expanded(const QString& id) const;
  // core::KeyError for an unknown id.
  void set_expanded(const QString& id, bool expanded);
  std::set<QString> collapsed_ids() const;
  // The state of `id` for the view to keep its widget in (null for an
  // unknown id).
  NodeState* view_state(const QString& id);

  std::optional<controller::ContainerFields> preview() const { return preview_; }
  void set_preview(std::optional<controller::ContainerFields> preview);

  const Selection& selection() const { return selection_; }
  bool container_selected(const QString& id) const { return selection_.containers.contains(id); }
  bool asset_selected(const QString& container_id, const QString& asset_id) const;
  // The Assets selected in one Container (empty when none).
  QStringList selected_assets_of(const QString& container_id) const;
  void select_container(const QString& id);
  void deselect_container(const QString& id);
  void clear_container_selection();
  void select_asset(const QString& container_id, const QString& asset_id);
  void deselect_asset(const QString& container_id, const QString& asset_id);
  void clear_asset_selection();
  // Keeps only what the tree holds (renamed, excluded, deleted resources go).
  void prune_selection();

 signals:
  // The open root changed (empty: no project); an open says so before its read.
  void rootPathChanged(const QString& path);
  void rootChanged();
  void subtreeReloaded(const QString& id);
  void expandedChanged(const QString& id, bool expanded);
  void previewChanged();
  void containerSelectionChanged(const QString& id, bool selected);
  void assetSelectionChanged(const QString& container_id, const QString& asset_id, bool selected);
  void selectionChanged();
  // Every read that replaced the tree or a subtree, once its reports are out.
  void loaded();
  // The watcher's report is about to be read, and has been.
  void diskChangeStarting();
  void diskChangeDone();
  void message(const dorv::desktop::Message& message);
  // A read on the pool started with none under way, or the last one arrived.
  void loadingChanged(bool loading);

 private:
  void add_states(const controller::Container& node, std::vector<std::size_t> index_path,
                  const std::set<QString>& collapsed);
  void drop_states_below(const controller::Container& node);
  // The files the tree names unreadable, each reported once while it lasts.
  void report_unreadable();
  // `sorted`: the tree is in the order natural_order() asks for already.
  void show(const QString& path, std::shared_ptr<controller::Container> parsed, const std::set<QString>& collapsed,
            bool sorted = false);
  void replace_root(std::shared_ptr<controller::Container> root, const std::set<QString>& collapsed, bool sorted);
  // Puts a subtree read on the pool in place of the Container `id`.
  void splice_subtree(const QString& id, std::shared_ptr<controller::Container> fresh, bool sorted);
  int reads_under_way() const { return loading_ + subtree_reads_; }

  // The open root, owned here: the window, the file model and the views
  // take it from rootPathChanged.
  QString root_path_;
  // The root the tree shown was read from (root_path_ runs ahead while an
  // open is under way).
  QString tree_path_;
  AnalysisSession* session_;
  ProjectWatcher* watcher_;
  std::shared_ptr<controller::Container> root_;
  std::map<QString, NodeState> states_;
  std::optional<controller::ContainerFields> preview_;
  Selection selection_;
  bool natural_order_ = true;
  std::function<bool()> held_;
  std::function<bool()> held_for_disk_;
  // Reads asked for while held: the whole project (its path and collapsed
  // ids) or these subtrees.
  std::optional<std::pair<QString, std::set<QString>>> pending_load_;
  std::vector<QString> pending_subtrees_;
  // Reads under way on the pool; only the latest one's tree is shown.
  int loading_ = 0;
  int generation_ = 0;
  // Subtree reads under way, how many were started, and the latest one
  // of each Container still under way.
  int subtree_reads_ = 0;
  int subtree_reads_started_ = 0;
  std::map<QString, int> subtree_generation_;
  // The status was asked for when the read under way started, beside it.
  bool status_with_open_ = false;
  // Collapsed in the tree the read under way brings.
  std::set<QString> collapse_when_read_;
  std::set<std::pair<std::string, std::string>> reported_;
};

}  // namespace dorv::desktop
