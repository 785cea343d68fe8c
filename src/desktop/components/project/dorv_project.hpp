#pragma once
// The "Project" tab: the drawn Container tree with its commands, the user's
// selection of Containers and Assets, the bulk-edit bar shown while several
// are selected, the side panel that selects by search, and the analysis of
// the project or of one selected Container. Everything it has to tell the
// user leaves on `message`.
#include <QAbstractScrollArea>
#include <QPoint>
#include <QPushButton>
#include <QStackedLayout>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "controller/enums.hpp"
#include "desktop/analysis/analysis_runner.hpp"
#include "desktop/analysis/analysis_session.hpp"
#include "desktop/analysis/run_choices.hpp"
#include "desktop/components/project_tree/tree_events.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/shell_enums.hpp"

class QLabel;
class QMouseEvent;

namespace dorv::desktop {

class AnalysisControls;
class BulkActions;
class BulkEditBar;
class ContainerPreviewComboBox;
class DorvProjectTree;
class ProjectWatcher;
class ResourceSearchWidget;
class SearchPanel;
class RunStatus;
class StatusWorker;

class DorvProject : public QWidget {
  Q_OBJECT

 public:
  // Selected Assets by the Container they belong to, Containers in the
  // order their first Asset was selected.
  using AssetSelection = Selection::Assets;

  // Tree view pages.
  static constexpr int root_not_found_page = 0;
  static constexpr int tree_page = 1;

  // `io_timeout_ms`: how long the analysis process waits for more output
  // before it reports what it has.
  explicit DorvProject(QWidget* parent = nullptr,
                       int io_timeout_ms = DorvRunnerProcess::default_io_timeout_ms);

  QString root() const;
  // Whether the root is a Container; Analyze is enabled only then (or while
  // an analysis runs, so it can be cancelled).
  bool projectOpen() const { return project_open_; }
  AnalysisState analysis_state() const { return runner_->analysis_state(); }
  void set_analysis_state(AnalysisState state);

  // Containers and Assets: standard_resource; one kind alone: that kind;
  // nothing selected: absent.
  std::optional<controller::Resource> selected_class() const;
  // The selected ids of `kind` (the selection's kind by default): Containers
  // in selection order, Assets Container by Container.
  QStringList get_selected(std::optional<controller::Resource> kind = std::nullopt) const;
  const QStringList& selectedContainers() const { return project_->selection().containers; }
  const AssetSelection& selectedAssets() const { return project_->selection().assets; }

  void select_container(const QString& id);
  void deselect_container(const QString& id);
  void clear_container_selection();
  void select_asset(const QString& container_id, const QString& asset_id);
  void deselect_asset(const QString& container_id, const QString& asset_id);
  void clear_asset_selection();
  void clear_all_selections();
  // Selects, alone, the Asset or else the Container that holds `path` (a
  // folder or file of the project); expands the Containers above it and
  // centres it. False when the project holds no such thing.
  bool selectPath(const QString& path);

  // What a click does to a selection holding `selected`: absent for the
  // right and middle buttons. The event carries the modifiers of the moment
  // the click was decided.
  static std::optional<SelectionType> selection_type(const QMouseEvent& event, const QStringList& selected,
                                                     const QString& id);
  void container_clicked(const NodeEvent& event);
  void asset_clicked(const NodeEvent& event);

  void toggle_bulk_edit_ui();
  // Reads the project again on the project pool (Refresh, the end of a run);
  // once it arrives, ids that are gone from the project leave the selection.
  void reinitialize_tree();
  // Re-reads what changed on disk: the subtrees of the `containers` named
  // (the whole project when that is the root or one is unknown), keeping the
  // selection, the collapsed nodes and the scroll position. Waits while a
  // node's dialog is open, since the reload replaces the node that owns it.
  void reload_from_disk(const QStringList& containers = {});
  // Scrolls the node of `id` (the root by default) to the middle of the view,
  // once more when the view is first laid out on screen.
  void center(const std::optional<QString>& id = std::nullopt);
  void set_preview();
  void root_change();
  // Shows or hides the search panel; without a value, flips it.
  void toggle_search_and_select(std::optional<bool> visible = std::nullopt);

  void analyze_or_cancel();
  // On the one selected Container, or the project root when none is.
  void analyze();
  // What the menu chose: the whole project, only what changed in it, or the
  // one selected Container; with the menu's keep-going and keep-logs choices.
  void analyzeScope(RunScope scope);
  // Computes every Container's status anew on a worker thread: at once
  // (dropping a read under way), or after the reads under way (files that
  // keep changing still get a status read to its end).
  using RefreshWhen = AnalysisSession::RefreshWhen;
  void refreshStatus(RefreshWhen when = RefreshWhen::now);
  void analyze_native(const QString& root);
  void cancel_analysis();

  ProjectDocument* document() const { return project_; }
  DorvProjectTree* tree() const { return tree_; }
  AnalysisRunner* runner() const { return runner_; }
  ContainerPreviewComboBox* previewBox() const { return preview_box_; }
  AnalysisControls* analysisControls() const { return analysis_controls_; }
  QPushButton* refreshButton() const { return refresh_; }
  BulkEditBar* bulkBar() const { return bulk_bar_; }
  QStackedLayout* treeStack() const { return tree_stack_; }
  // The page shown without a root Container: what is wrong, and for a plain
  // folder the offer to make it one.
  QLabel* notFoundLabel() const { return not_found_; }
  QPushButton* makeContainerButton() const { return make_container_; }
  // The tree is its own scroll area.
  QAbstractScrollArea* scrollArea() const;
  QPushButton* fitButton() const { return fit_; }
  QPushButton* rootButton() const { return go_to_root_; }
  QPushButton* searchToggle() const { return search_toggle_; }
  SearchPanel* searchPanel() const { return search_panel_; }
  ResourceSearchWidget* searchForm() const { return search_form_; }
  BulkActions* bulkActions() const { return bulk_actions_; }
  ProjectWatcher* watcher() const { return watcher_; }
  RunStatus* runStatus() const { return run_status_; }
  StatusWorker* statusWorker() const { return status_worker_; }

 public slots:
  // Selects by the search panel's criteria and operation; criteria that
  // cannot be read leave the selection and the panel as they are.
  void search_and_select();
  void bulk_edit_properties();
  void bulk_edit_tags();
  void bulk_edit_metadata();
  void bulk_edit_scripts();
  void bulk_add_asset();
  void bulk_edit_asset_file();

 signals:
  void message(const dorv::desktop::Message& message);
  // "Make this folder a Container" was clicked for the root folder.
  void makeRootContainer();

 private:
  // Drops from the selection what the tree no longer holds.
  void reselect();
  void on_node_event(const NodeEvent& event);
  void update_project_open();
  // The not-found page's words for the root as it is now.
  void update_not_found();
  void start_analysis(const QString& root, RunScope scope);
  // A node's menu or a dialog is open: changes on disk wait.
  bool disk_held() const;

  bool project_open_ = false;
  ProjectDocument* project_;
  AnalysisRunner* runner_;
  RunStatus* run_status_;
  StatusWorker* status_worker_;

  DorvProjectTree* tree_;
  ContainerPreviewComboBox* preview_box_;
  AnalysisControls* analysis_controls_;
  QPushButton* refresh_;
  BulkEditBar* bulk_bar_;
  QStackedLayout* tree_stack_;
  QLabel* not_found_;
  QPushButton* make_container_;
  QPushButton* fit_;
  QPushButton* go_to_root_;
  QPushButton* search_toggle_;
  SearchPanel* search_panel_;
  ResourceSearchWidget* search_form_;
  BulkActions* bulk_actions_;
  ProjectWatcher* watcher_;
  // The root last centred: a re-read of the same project keeps the scroll.
  QString centred_root_;
  // The scroll position while a change on disk is read.
  QPoint scroll_kept_;
  bool scroll_after_read_ = false;
};

}  // namespace dorv::desktop
