/*
 * Puts the project tree on screen with its command row, bulk edit bar and search column, and
 * connects them to the ProjectDocument, which holds the root and the selection. Clicks arrive as
 * node events and change the document's selection, whose change signal shows or hides the bulk
 * bar. Reading the project again goes through the document too; the tree then reports
 * treeInitialized and root_change() picks the tree page or the "not found" page. Analyses run in
 * the document's session, after a new check that the root is a Container.
 */
#include "desktop/components/project/dorv_project.hpp"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <utility>
#include <vector>

#include "controller/resource_ops/classify.hpp"
#include "desktop/analysis/analysis_session.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/bulk/bulk_actions.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/project/analysis_controls.hpp"
#include "desktop/components/project/bulk_edit_bar.hpp"
#include "desktop/components/project/search_panel.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/search/resource_search_widget.hpp"
#include "desktop/document/project_watcher.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/icons.hpp"
#include "desktop/lib/plain_text.hpp"
#include "desktop/lib/search_selection.hpp"

namespace dorv::desktop {

using controller::Resource;

// The runner, run status, status worker and watcher are all taken from project_, so project_ has
// to be declared before them in the class: members are initialised in declaration order.
DorvProject::DorvProject(QWidget* parent, int io_timeout_ms)
    : QWidget(parent), project_(new ProjectDocument(this, io_timeout_ms)),
      runner_(project_->session()->runner()), run_status_(project_->run_status()),
      status_worker_(project_->session()->status_worker()), watcher_(project_->watcher()) {
  auto* layout = new QHBoxLayout(this);
  auto* tree_column = new QVBoxLayout;
  layout->addLayout(tree_column, 1);

  auto* commands = new QHBoxLayout;
  preview_box_ = new ContainerPreviewComboBox(this);
  analysis_controls_ = new AnalysisControls(this);
  refresh_ = new QPushButton(this);
  refresh_->setIcon(icon(QStringLiteral("sync")));
  refresh_->setToolTip(QStringLiteral("Refresh"));
  refresh_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  fit_ = new QPushButton(QStringLiteral("Fit"), this);
  fit_->setToolTip(QStringLiteral("Show the whole tree (Ctrl+0: 100%)"));
  fit_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  go_to_root_ = new QPushButton(QStringLiteral("Go to root"), this);
  go_to_root_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  commands->addWidget(preview_box_);
  commands->addWidget(analysis_controls_);
  commands->addWidget(fit_);
  commands->addWidget(go_to_root_);
  commands->addWidget(refresh_);
  tree_column->addLayout(commands);

  bulk_bar_ = new BulkEditBar(this);
  // Its room is kept while hidden: the tree must not move under the pointer
  // when a Ctrl-click brings the bar up.
  QSizePolicy bar_policy = bulk_bar_->sizePolicy();
  bar_policy.setRetainSizeWhenHidden(true);
  bulk_bar_->setSizePolicy(bar_policy);
  tree_column->addWidget(bulk_bar_);

  tree_stack_ = new QStackedLayout;
  auto* not_found_page = new QWidget(this);
  auto* not_found_layout = new QVBoxLayout(not_found_page);
  not_found_layout->addStretch(1);
  not_found_ = plain_label(QStringLiteral("Root not found"), not_found_page);
  not_found_->setAlignment(Qt::AlignCenter);
  not_found_->setWordWrap(true);
  setCssClass(not_found_, QStringLiteral("bold"));
  not_found_layout->addWidget(not_found_);
  make_container_ = new QPushButton(QStringLiteral("Make this folder a Container"), not_found_page);
  make_container_->hide();
  not_found_layout->addWidget(make_container_, 0, Qt::AlignHCenter);
  not_found_layout->addStretch(1);
  connect(make_container_, &QPushButton::clicked, this, &DorvProject::makeRootContainer);
  // The page constants serve both as insert positions here and as indexes for setCurrentIndex(),
  // so they must match the order in which the pages are inserted.
  tree_stack_->insertWidget(root_not_found_page, not_found_page);
  tree_ = new DorvProjectTree(this, project_);
  tree_->setMinimumHeight(300);
  tree_stack_->insertWidget(tree_page, tree_);
  // Until a tree has loaded there is no root to show; root_change() switches the page.
  tree_stack_->setCurrentIndex(root_not_found_page);
  tree_column->addLayout(tree_stack_, 1);

  auto* search_column = new QVBoxLayout;
  search_column->setAlignment(Qt::AlignTop);
  search_toggle_ = new QPushButton(QStringLiteral(">"), this);
  search_toggle_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  search_toggle_->setMaximumWidth(25);
  search_panel_ = new SearchPanel(this);
  search_form_ = new ResourceSearchWidget;
  search_form_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  search_panel_->setSearchForm(search_form_);
  search_column->addWidget(search_toggle_);
  search_column->addWidget(search_panel_);
  layout->addLayout(search_column);

  connect(preview_box_, &QComboBox::currentIndexChanged, this, [this] { set_preview(); });
  connect(analysis_controls_, &AnalysisControls::clicked, this, &DorvProject::analyze_or_cancel);
  connect(refresh_, &QPushButton::clicked, this, &DorvProject::reinitialize_tree);
  connect(fit_, &QPushButton::clicked, tree_, &DorvProjectTree::fit);
  connect(go_to_root_, &QPushButton::clicked, this, [this] { center(); });
  auto* actual_size = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this);
  // The shortcut works while this widget or one of its children has the focus, not in the rest of
  // the window.
  actual_size->setContext(Qt::WidgetWithChildrenShortcut);
  connect(actual_size, &QShortcut::activated, this, [this] { tree_->setScale(1.0); });
  connect(project_, &ProjectDocument::selectionChanged, this, &DorvProject::toggle_bulk_edit_ui);
  connect(search_toggle_, &QPushButton::clicked, this, [this] { toggle_search_and_select(); });
  connect(tree_, &DorvProjectTree::treeInitialized, this, &DorvProject::root_change);
  connect(tree_, &DorvProjectTree::nodeEvent, this, &DorvProject::on_node_event);
  connect(tree_, &DorvProjectTree::message, this, &DorvProject::message);
  // A change on disk waits while a node's menu is open (or its Submit asks
  // something), since the re-read replaces the node that owns it; the scroll
  // position stays.
  project_->set_disk_hold([this] { return disk_held(); });
  connect(project_, &ProjectDocument::diskChangeStarting, this, [this] {
    // Taken before the re-read, because rebuilding the tree can move the scroll bars.
    scroll_kept_ = {tree_->horizontalScrollBar()->value(), tree_->verticalScrollBar()->value()};
  });
  const auto restore_scroll = [this] {
    tree_->horizontalScrollBar()->setValue(scroll_kept_.x());
    tree_->verticalScrollBar()->setValue(scroll_kept_.y());
  };
  connect(project_, &ProjectDocument::diskChangeDone, this, [this, restore_scroll] {
    // The selection is pruned before the scroll goes back, so the bulk bar fits what is left of
    // it.
    reselect();
    // The whole project is read on the pool: the scroll goes back once it is there.
    scroll_after_read_ = project_->loading();
    if (!scroll_after_read_) restore_scroll();
  });
  connect(project_, &ProjectDocument::loaded, this, [this, restore_scroll] {
    // The flag is cleared as it is read, so only the load that belongs to a change on disk
    // restores the position. A later load, such as one from Refresh, finds it false.
    if (std::exchange(scroll_after_read_, false)) restore_scroll();
  });

  AnalysisSession* session = project_->session();
  connect(session, &AnalysisSession::analysisStateChanged, analysis_controls_, &AnalysisControls::setState);
  // Whether the controls are enabled depends on the root and on the analysis state, so a change of
  // either runs the check again.
  connect(session, &AnalysisSession::analysisStateChanged, this, &DorvProject::update_project_open);
  connect(project_, &ProjectDocument::rootPathChanged, this, &DorvProject::update_project_open);
  connect(session, &AnalysisSession::runFinished, this, &DorvProject::reinitialize_tree);
  connect(analysis_controls_, &AnalysisControls::analyzeScope, this, &DorvProject::analyzeScope);
  connect(analysis_controls_, &AnalysisControls::onlyOutOfDate, run_status_, &RunStatus::set_only_out_of_date);

  // The callbacks read the selection and the root anew at each call, so BulkActions needs no copy
  // that could go stale.
  BulkActions::View view;
  view.selected_class = [this] { return selected_class(); };
  view.get_selected = [this](std::optional<Resource> kind) {
    const QStringList ids = get_selected(kind);
    return std::vector<QString>(ids.begin(), ids.end());
  };
  view.root = [this] { return root(); };
  view.reinitialize_tree = [this] { reinitialize_tree(); };
  bulk_actions_ = new BulkActions(this, std::move(view));
  connect(bulk_actions_, &BulkActions::message, this, &DorvProject::message);
  connect(search_panel_, &SearchPanel::search_and_select, this, &DorvProject::search_and_select);
  connect(bulk_bar_, &BulkEditBar::bulk_edit_properties, this, &DorvProject::bulk_edit_properties);
  connect(bulk_bar_, &BulkEditBar::bulk_edit_tags, this, &DorvProject::bulk_edit_tags);
  connect(bulk_bar_, &BulkEditBar::bulk_edit_metadata, this, &DorvProject::bulk_edit_metadata);
  connect(bulk_bar_, &BulkEditBar::bulk_edit_scripts, this, &DorvProject::bulk_edit_scripts);
  connect(bulk_bar_, &BulkEditBar::bulk_add_asset, this, &DorvProject::bulk_add_asset);
  connect(bulk_bar_, &BulkEditBar::bulk_edit_asset_file, this, &DorvProject::bulk_edit_asset_file);

  tree_->set_node_template<ContainerNode>();
  show();
  update_project_open();
  // Does nothing while the tree has no root; the first load centres through root_change().
  center();
}

QString DorvProject::root() const { return project_->root_path(); }

QAbstractScrollArea* DorvProject::scrollArea() const { return tree_; }

void DorvProject::update_project_open() {
  bool open = false;
  try {
    const QString path = root();
    // resource_type() throws when the root holds both resource files. The assignment is then not
    // made and `open` stays false.
    open = !path.isEmpty() && controller::resource_type(path.toStdString()) == Resource::container;
  } catch (const std::exception&) {
    // Both resource files in the root: no project to analyse.
  }
  project_open_ = open;
  // Outside the ready state the controls stay enabled even without a project, so a running
  // analysis can still be cancelled after its root has gone.
  analysis_controls_->setEnabled(open || analysis_state() != AnalysisState::ready);
}

void DorvProject::set_analysis_state(AnalysisState state) { project_->session()->set_analysis_state(state); }

// Selection

std::optional<Resource> DorvProject::selected_class() const {
  // Reports a mix of Containers and Assets as standard_resource, and an empty selection as no
  // value. get_selected() and the bulk bar rely on this meaning.
  const bool containers = !selectedContainers().isEmpty();
  const bool assets = project_->selection().has_assets();
  if (containers && assets) return Resource::standard_resource;
  if (containers) return Resource::container;
  if (assets) return Resource::asset;
  return std::nullopt;
}

// Without a kind, the kind of the present selection is used, so the result holds everything
// selected. With Container A and Assets b and c selected, that is A, b, c; asking for asset gives
// b, c.
QStringList DorvProject::get_selected(std::optional<Resource> kind) const {
  if (!kind) kind = selected_class();
  if (!kind) return {};
  QStringList ids;
  if (*kind == Resource::container || *kind == Resource::standard_resource) ids << selectedContainers();
  if (*kind == Resource::asset || *kind == Resource::standard_resource) {
    // The Container keys are dropped here: callers get a flat list of Asset ids, grouped by
    // Container only in their order.
    for (const auto& [container, assets] : selectedAssets()) ids << assets;
  }
  return ids;
}

// The selection lives in the document alone. These methods pass changes on, and the document's
// selectionChanged signal updates the bulk bar.
void DorvProject::select_container(const QString& id) { project_->select_container(id); }

void DorvProject::deselect_container(const QString& id) { project_->deselect_container(id); }

void DorvProject::clear_container_selection() { project_->clear_container_selection(); }

void DorvProject::select_asset(const QString& container_id, const QString& asset_id) {
  project_->select_asset(container_id, asset_id);
}

void DorvProject::deselect_asset(const QString& container_id, const QString& asset_id) {
  project_->deselect_asset(container_id, asset_id);
}

void DorvProject::clear_asset_selection() { project_->clear_asset_selection(); }

void DorvProject::clear_all_selections() {
  clear_container_selection();
  clear_asset_selection();
}

bool DorvProject::selectPath(const QString& path) {
  // An unknown path returns false before anything is changed, so the old selection stays.
  const auto found = project_->resource_at(path);
  if (!found) return false;
  const auto& [id, asset] = *found;
  // Nodes above the target are expanded before centring, since a node under a collapsed parent is
  // not on screen.
  project_->expand_above(id);
  clear_all_selections();
  if (asset) {
    select_asset(id, *asset);
  } else {
    select_container(id);
  }
  center(id);
  return true;
}

std::optional<SelectionType> DorvProject::selection_type(const QMouseEvent& event, const QStringList& selected,
                                                         const QString& id) {
  // The right and middle buttons leave the selection alone.
  if (event.button() == Qt::RightButton || event.button() == Qt::MiddleButton) return std::nullopt;
  // An exact comparison: Ctrl together with Shift is not a toggle and falls through to the plain
  // click below.
  if (event.modifiers() == Qt::ControlModifier) {
    return selected.contains(id) ? SelectionType::deselect : SelectionType::select;
  }
  // With only A selected, a plain click on A clears it. With A and B selected, the same click
  // leaves A alone selected.
  if (selected.size() == 1 && selected.front() == id) return SelectionType::clear;
  return SelectionType::select_only;
}

void DorvProject::container_clicked(const NodeEvent& event) {
  // Node events can come without a mouse event; those cannot be turned into a kind of selection.
  if (!event.mouse) return;
  const auto type = selection_type(*event.mouse, selectedContainers(), event.id);
  if (!type) return;
  switch (*type) {
    case SelectionType::deselect: deselect_container(event.id); break;
    case SelectionType::select: select_container(event.id); break;
    case SelectionType::clear: clear_container_selection(); break;
    // Clears Assets as well as Containers, so a plain click ends a mixed selection.
    case SelectionType::select_only:
      clear_all_selections();
      select_container(event.id);
      break;
  }
}

void DorvProject::asset_clicked(const NodeEvent& event) {
  // The Asset's id travels in the event's data, while event.id is the Container's. Without the
  // "asset" entry there is nothing to select.
  if (!event.mouse || !event.data.contains("asset")) return;
  const QString asset = QString::fromStdString(event.data["asset"].get<std::string>());
  const auto type = selection_type(*event.mouse, project_->selected_assets_of(event.id), asset);
  if (!type) return;
  switch (*type) {
    case SelectionType::deselect: deselect_asset(event.id, asset); break;
    case SelectionType::select: select_asset(event.id, asset); break;
    case SelectionType::clear: clear_asset_selection(); break;
    case SelectionType::select_only:
      clear_all_selections();
      select_asset(event.id, asset);
      break;
  }
}

// Only these two names change the selection; other node events pass without effect here.
void DorvProject::on_node_event(const NodeEvent& event) {
  if (event.name == QStringLiteral("click")) {
    container_clicked(event);
  } else if (event.name == QStringLiteral("asset_clicked")) {
    asset_clicked(event);
  }
}

void DorvProject::toggle_bulk_edit_ui() {
  const auto kind = selected_class();
  // The bar needs at least two resources. One Container hides it, while one Container and one
  // Asset count as two.
  if (!kind || get_selected(*kind).size() <= 1) {
    bulk_bar_->hide();
    return;
  }
  bulk_bar_->show();
  // A mixed selection has no kind-specific edits, so only the edits shared by both kinds remain.
  if (*kind == Resource::standard_resource) {
    bulk_bar_->kindStack()->hide();
    return;
  }
  bulk_bar_->setKindPage(*kind == Resource::container ? BulkEditBar::container_page : BulkEditBar::asset_page);
  bulk_bar_->kindStack()->show();
}

// Tree

void DorvProject::reinitialize_tree() {
  // Read on the pool; the selection loses what the new tree no longer holds when it arrives.
  project_->open(root(), tree_->collapsedIds());
}

bool DorvProject::disk_held() const {
  if (tree_->busy()) return true;
  const auto dialogs = tree_->findChildren<QDialog*>();
  // findChildren() also returns dialogs that exist but are hidden, so only a visible one holds the
  // change back.
  return std::any_of(dialogs.begin(), dialogs.end(), [](const QDialog* dialog) { return dialog->isVisible(); });
}

void DorvProject::reload_from_disk(const QStringList& containers) { project_->reread_from_disk(containers); }

void DorvProject::reselect() {
  // Renamed, excluded or deleted resources leave the selection: nothing on
  // screen could show them as selected, yet the bulk actions would act on them.
  project_->prune_selection();
  // Called here directly, so the bar is brought up to date without depending on a selection
  // signal.
  toggle_bulk_edit_ui();
}

// Without an id the tree's root is centred; with no tree loaded nothing happens.
void DorvProject::center(const std::optional<QString>& id) {
  if (id) {
    tree_->centerOn(*id);
  } else if (tree_->root()) {
    tree_->centerOn(QString::fromStdString(tree_->root()->id()));
  }
}

void DorvProject::set_preview() { tree_->set_preview(preview_box_->currentType()); }

void DorvProject::refreshStatus(RefreshWhen when) { project_->refresh_status(when); }

void DorvProject::root_change() {
  // Every load of the tree: a root change, a change on disk, the end of an analysis.
  update_project_open();
  if (tree_->root()) {
    tree_stack_->setCurrentIndex(tree_page);
    // A new project opens at its root; the same one read again stays put.
    if (root() != centred_root_) {
      // The root is remembered only when a tree has loaded. A load of the same path that failed in
      // between therefore does not centre the view again.
      centred_root_ = root();
      center();
    }
  } else {
    update_not_found();
    tree_stack_->setCurrentIndex(root_not_found_page);
  }
}

void DorvProject::update_not_found() {
  const QString path = root();
  bool plain = false;
  try {
    // The offer to make a Container needs an existing folder with no resource type. An empty or
    // missing path, or a folder that already has a type, gives the "Root not found" text without
    // the button.
    plain = !path.isEmpty() && QFileInfo(path).isDir() && !controller::resource_type(path.toStdString());
  } catch (const std::exception&) {
    // Both object files: no offer fits.
  }
  not_found_->setText(plain ? QStringLiteral("%1 is not a Dorv Container.").arg(path)
                            : QStringLiteral("Root not found"));
  make_container_->setVisible(plain);
}

void DorvProject::toggle_search_and_select(std::optional<bool> visible) {
  // Without an argument this toggles. isHidden() looks at the panel's own state; isVisible() would
  // also be false whenever the window around it is not shown.
  const bool show = visible.value_or(search_panel_->isHidden());
  search_panel_->setVisible(show);
  search_toggle_->setText(show ? QStringLiteral("<") : QStringLiteral(">"));
}

// Analysis

void DorvProject::analyze_or_cancel() {
  switch (analysis_state()) {
    case AnalysisState::ready: analyze(); break;
    case AnalysisState::running: cancel_analysis(); break;
    // While cancelling, a further click is ignored.
    default: break;
  }
}

void DorvProject::analyze() {
  // The root may have changed on disk since the last signal, so project_open_ is worked out again
  // before it is used.
  update_project_open();
  if (!project_open_) {
    emit message(Message::warning(QStringLiteral("No project is open: choose a root Container first.")));
    return;
  }
  QString root;
  RunScope scope = RunScope::whole;
  // The number of selected Containers decides the scope: none runs the whole project, one runs
  // that Container, two or more give a warning. Selected Assets play no part.
  if (selectedContainers().isEmpty()) {
    root = this->root();
  } else if (selectedContainers().size() == 1) {
    root = selectedContainers().front();
    scope = RunScope::selected;
  } else {
    emit message(Message::warning(QStringLiteral("Only one Container can be selected for analysis.")));
    return;
  }
  start_analysis(root, scope);
}

// Runs the scope picked from the menu, whatever the selection is, except that `selected` needs
// exactly one Container. analyze() instead derives the scope from the selection.
void DorvProject::analyzeScope(RunScope scope) {
  update_project_open();
  if (!project_open_) {
    emit message(Message::warning(QStringLiteral("No project is open: choose a root Container first.")));
    return;
  }
  // Only the ready state can start a run; otherwise the choice is dropped without a message.
  if (analysis_state() != AnalysisState::ready) return;
  if (scope != RunScope::selected) return start_analysis(root(), scope);
  if (selectedContainers().size() != 1) {
    emit message(Message::warning(QStringLiteral("Select one Container to analyze it alone.")));
    return;
  }
  start_analysis(selectedContainers().front(), scope);
}

void DorvProject::start_analysis(const QString& root, RunScope scope) {
  // The parameter `root` is where the run starts and hides the method of that name, so the
  // project's root is read as this->root(). The two can differ when one Container is run alone.
  project_->session()->start(root, analysis_controls_->choices(scope_of(scope, root, this->root())), this->root());
}

// Starts at `root` as given, without the open-project check and without the menu's choices.
void DorvProject::analyze_native(const QString& root) { project_->session()->start_native(root); }

void DorvProject::cancel_analysis() { project_->session()->cancel(); }

// Search and bulk actions

namespace {

// The model's selection as the search changes it.
class ModelSelection : public SelectionTarget {
 public:
  // Lets the search change the document's selection through the SelectionTarget interface. It
  // keeps a reference, so the document must outlive it; search_and_select() makes one on the stack
  // for a single search.
  explicit ModelSelection(ProjectDocument& model) : model_(model) {}
  void select_container(const QString& id) override { model_.select_container(id); }
  void deselect_container(const QString& id) override { model_.deselect_container(id); }
  void clear_container_selection() override { model_.clear_container_selection(); }
  void select_asset(const QString& container, const QString& asset) override { model_.select_asset(container, asset); }
  void deselect_asset(const QString& container, const QString& asset) override {
    model_.deselect_asset(container, asset);
  }
  void clear_asset_selection() override { model_.clear_asset_selection(); }

 private:
  ProjectDocument& model_;
};

}  // namespace

namespace {

// Copies the selection into the search's own form, with each Container's Asset ids kept together.
// As a copy it does not change when the search alters the document.
ResourceIds current_selection(const QStringList& containers, const DorvProject::AssetSelection& assets) {
  ResourceIds selection;
  selection.containers.assign(containers.begin(), containers.end());
  for (const auto& [container, ids] : assets)
    selection.assets.emplace_back(container, std::vector<QString>(ids.begin(), ids.end()));
  return selection;
}

}  // namespace

// Reads the form, lets the search of the same name in the namespace change the selection through
// ModelSelection, then reports the result and brings a match into view. Bad criteria end it before
// the selection is touched.
void DorvProject::search_and_select() {
  const SelectionOperation operation = search_panel_->operation();
  SearchFormValue value;
  try {
    value = search_form_->searchValue();
  } catch (const std::exception& error) {
    // A count left from the last search would read as this one's.
    search_panel_->setResult(QString());
    // The panel stays open with what was typed, so it can be corrected.
    emit message(
        Message::error(QStringLiteral("Invalid search criteria. %1").arg(QString::fromUtf8(error.what())), error));
    return;
  }
  // Taken before the search, which combines its matches with this state according to the
  // operation.
  const ResourceIds selection = current_selection(selectedContainers(), selectedAssets());
  // Without a loaded tree the search gets an empty project.
  const ResourceIds project = tree_->root() ? project_resources(*tree_->root()) : ResourceIds();
  ModelSelection target(*project_);
  // No value means the search gave no result, which differs from an empty set of matches: the old
  // result text is cleared and the method stops. The qualified name is needed because the member
  // function hides the free one.
  const std::optional<ResourceIds> matches =
      desktop::search_and_select(operation, value, selection, project, target, root(),
                                 [this](const Message& reported) { emit message(reported); });
  if (!matches) {
    search_panel_->setResult(QString());
    return;
  }
  // The panel stays open with its query: Union, Subtract and Intersect build
  // on the last search.
  toggle_bulk_edit_ui();
  search_panel_->setResult(
      search_summary(operation, *matches, current_selection(selectedContainers(), selectedAssets())));
  // In a large project the matches can all lie off screen: bring the first into view.
  if (operation == SelectionOperation::subtract) return;
  std::vector<QString> matched = matches->containers;
  for (const auto& [container, assets] : matches->assets) {
    // The view is moved by Container, so a matching Asset is stood for by the Container that holds
    // it. Entries without Assets are skipped.
    if (!assets.empty()) matched.push_back(container);
  }
  if (matched.empty()) return;
  for (const QString& id : matched) {
    // One match already in view is enough to leave the scroll position alone. If A is off screen
    // and B is visible, nothing moves.
    if (tree_->inView(id)) return;
  }
  // Matching Containers come before those that only hold matching Assets, so the first of them is
  // preferred.
  tree_->centerOn(matched.front());
}

// The bulk edits are passed on to BulkActions, which gets the selected ids and the root through
// the callbacks set in the constructor.
void DorvProject::bulk_edit_properties() { bulk_actions_->bulk_edit_properties(); }

void DorvProject::bulk_edit_tags() { bulk_actions_->bulk_edit_tags(); }

void DorvProject::bulk_edit_metadata() { bulk_actions_->bulk_edit_metadata(); }

void DorvProject::bulk_edit_scripts() { bulk_actions_->bulk_edit_scripts(); }

void DorvProject::bulk_add_asset() { bulk_actions_->bulk_add_asset(); }

void DorvProject::bulk_edit_asset_file() { bulk_actions_->bulk_edit_asset_file(); }

}  // namespace dorv::desktop
