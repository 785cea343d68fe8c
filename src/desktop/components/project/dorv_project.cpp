#include "desktop/components/project/dorv_project.hpp"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "controller/resource_ops/classify.hpp"
#include "desktop/components/bulk/bulk_actions.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/project/analysis_controls.hpp"
#include "desktop/components/project/bulk_edit_bar.hpp"
#include "desktop/components/project/search_panel.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/search/resource_search_widget.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/icons.hpp"
#include "desktop/lib/project_watcher.hpp"
#include "desktop/lib/run_status.hpp"
#include "desktop/lib/search_selection.hpp"
#include "desktop/lib/status_worker.hpp"

namespace dorv::desktop {

using controller::Resource;

DorvProject::DorvProject(QFileSystemModel* model, QWidget* parent, int io_timeout_ms)
    : QWidget(parent), model_(model), runner_(new AnalysisRunner(this, io_timeout_ms)),
      run_status_(new RunStatus(this)), status_worker_(new StatusWorker(this)), watcher_(new ProjectWatcher(this)) {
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
  commands->addWidget(preview_box_);
  commands->addWidget(analysis_controls_);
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
  auto* not_found = new QLabel(QStringLiteral("Root not found"), this);
  not_found->setAlignment(Qt::AlignCenter);
  setCssClass(not_found, QStringLiteral("bold"));
  tree_stack_->insertWidget(root_not_found_page, not_found);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setMinimumHeight(300);
  tree_ = new DorvProjectTree(model_, scroll_->viewport());
  scroll_->setWidget(tree_);
  scroll_->viewport()->installEventFilter(this);
  tree_stack_->insertWidget(tree_page, scroll_);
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
  search_panel_->set_search_form(search_form_);
  search_column->addWidget(search_toggle_);
  search_column->addWidget(search_panel_);
  layout->addLayout(search_column);

  connect(preview_box_, &QComboBox::currentIndexChanged, this, [this] { set_preview(); });
  connect(analysis_controls_, &AnalysisControls::clicked, this, &DorvProject::analyze_or_cancel);
  connect(refresh_, &QPushButton::clicked, this, &DorvProject::reinitialize_tree);
  connect(search_toggle_, &QPushButton::clicked, this, [this] { toggle_search_and_select(); });
  connect(tree_, &DorvProjectTree::treeInitialized, this, &DorvProject::root_change);
  connect(tree_, &DorvProjectTree::nodeEvent, this, &DorvProject::on_node_event);
  connect(tree_, &DorvProjectTree::message, this, &DorvProject::message);
  connect(watcher_, &ProjectWatcher::changed, this, &DorvProject::reload_from_disk);

  // A run that stops at a failure reports it once, at its end: that report carries the log.
  connect(runner_, &AnalysisRunner::message, this, [this](const Message& reported) {
    Message shown = reported;
    if (shown.type == MessageType::error && !shown.log && !failed_log_.isEmpty()) shown.log = failed_log_;
    emit message(shown);
  });
  connect(runner_, &AnalysisRunner::analysisStateChanged, analysis_controls_, &AnalysisControls::set_state);
  connect(runner_, &AnalysisRunner::analysisStateChanged, this, &DorvProject::update_project_open);
  connect(model_, &QFileSystemModel::rootPathChanged, this, &DorvProject::update_project_open);
  connect(runner_, &AnalysisRunner::runnerFinished, this, &DorvProject::reinitialize_tree);
  connect(analysis_controls_, &AnalysisControls::analyzeScope, this, &DorvProject::analyze_scope);
  connect(analysis_controls_, &AnalysisControls::onlyOutOfDate, run_status_, &RunStatus::set_only_out_of_date);
  connect(runner_, &AnalysisRunner::runEvent, run_status_, &RunStatus::apply_event);
  connect(status_worker_, &StatusWorker::ready, run_status_, &RunStatus::apply);
  connect(run_status_, &RunStatus::scriptFailed, this,
          [this](const QString& container, const QString& script, const QJsonValue& exit_status, const QString& log) {
            const QString ending = exit_status.isDouble() ? QStringLiteral("exit status %1").arg(exit_status.toInt())
                                                          : QStringLiteral("could not start");
            Message failed = Message::error(
                QStringLiteral("Script failed (%1): %2\nin %3").arg(ending, QFileInfo(script).fileName(), container));
            if (!log.isEmpty()) failed.log = log;
            failed_log_ = log;
            // Only a run that goes on lists its failures as they happen.
            if (keep_going_run_) emit message(failed);
          });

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
  // The model may hold its root already: the tree then draws it now rather
  // than at the next change of root.
  const QString path = model_->rootPath();
  if (!path.isEmpty() && path != QStringLiteral(".")) tree_->init_tree();
  update_project_open();
  center();
}

QString DorvProject::root() const { return model_->rootPath(); }

void DorvProject::update_project_open() {
  bool open = false;
  try {
    const QString path = root();
    open = !path.isEmpty() && controller::resource_type(path.toStdString()) == Resource::container;
  } catch (const std::exception&) {
    // Both resource files in the root: no project to analyse.
  }
  project_open_ = open;
  analysis_controls_->setEnabled(open || analysis_state() != AnalysisState::ready);
}

void DorvProject::set_analysis_state(AnalysisState state) { runner_->set_analysis_state(state); }

// Selection

std::optional<Resource> DorvProject::selected_class() const {
  const bool containers = !selected_containers_.isEmpty();
  const bool assets = std::any_of(selected_assets_.begin(), selected_assets_.end(),
                                  [](const auto& entry) { return !entry.second.isEmpty(); });
  if (containers && assets) return Resource::standard_resource;
  if (containers) return Resource::container;
  if (assets) return Resource::asset;
  return std::nullopt;
}

QStringList DorvProject::get_selected(std::optional<Resource> kind) const {
  if (!kind) kind = selected_class();
  if (!kind) return {};
  QStringList ids;
  if (*kind == Resource::container || *kind == Resource::standard_resource) ids << selected_containers_;
  if (*kind == Resource::asset || *kind == Resource::standard_resource) {
    for (const auto& [container, assets] : selected_assets_) ids << assets;
  }
  return ids;
}

QWidget* DorvProject::node_widget(const QString& id) const {
  const auto& states = tree_->states();
  auto found = states.find(id);
  return found == states.end() ? nullptr : found->second.widget.data();
}

QWidget* DorvProject::asset_label(const QString& container_id, const QString& asset_id) const {
  auto* node = qobject_cast<ContainerNode*>(node_widget(container_id));
  if (node == nullptr) return nullptr;
  const auto& labels = node->asset_states();
  auto found = labels.find(asset_id);
  return found == labels.end() ? nullptr : found->second.widget;
}

QStringList* DorvProject::assets_of(const QString& container_id) {
  auto found = std::find_if(selected_assets_.begin(), selected_assets_.end(),
                            [&](const auto& entry) { return entry.first == container_id; });
  return found == selected_assets_.end() ? nullptr : &found->second;
}

void DorvProject::select_container(const QString& id) {
  if (!selected_containers_.contains(id)) selected_containers_ << id;
  if (QWidget* widget = node_widget(id)) toggle_widget_css_class(widget, QStringLiteral("selected"), true);
  toggle_bulk_edit_ui();
}

void DorvProject::deselect_container(const QString& id) {
  selected_containers_.removeAll(id);
  if (QWidget* widget = node_widget(id)) toggle_widget_css_class(widget, QStringLiteral("selected"), false);
  toggle_bulk_edit_ui();
}

void DorvProject::clear_container_selection() {
  const QStringList selected = selected_containers_;
  for (const QString& id : selected) deselect_container(id);
}

void DorvProject::select_asset(const QString& container_id, const QString& asset_id) {
  QStringList* assets = assets_of(container_id);
  if (assets == nullptr) {
    selected_assets_.emplace_back(container_id, QStringList());
    assets = &selected_assets_.back().second;
  }
  if (!assets->contains(asset_id)) *assets << asset_id;
  if (QWidget* label = asset_label(container_id, asset_id)) {
    toggle_widget_css_class(label, QStringLiteral("selected"), true);
  }
  toggle_bulk_edit_ui();
}

void DorvProject::deselect_asset(const QString& container_id, const QString& asset_id) {
  if (QStringList* assets = assets_of(container_id)) assets->removeAll(asset_id);
  if (QWidget* label = asset_label(container_id, asset_id)) {
    toggle_widget_css_class(label, QStringLiteral("selected"), false);
  }
  toggle_bulk_edit_ui();
}

void DorvProject::clear_asset_selection() {
  const AssetSelection selected = selected_assets_;
  for (const auto& [container, assets] : selected) {
    for (const QString& asset : assets) deselect_asset(container, asset);
  }
}

void DorvProject::clear_all_selections() {
  clear_container_selection();
  clear_asset_selection();
}

std::optional<SelectionType> DorvProject::selection_type(const QMouseEvent& event, const QStringList& selected,
                                                         const QString& id) {
  if (event.button() == Qt::RightButton || event.button() == Qt::MiddleButton) return std::nullopt;
  if (event.modifiers() == Qt::ControlModifier) {
    return selected.contains(id) ? SelectionType::deselect : SelectionType::select;
  }
  if (selected.size() == 1 && selected.front() == id) return SelectionType::clear;
  return SelectionType::select_only;
}

void DorvProject::container_clicked(const NodeEvent& event) {
  if (!event.mouse) return;
  const auto type = selection_type(*event.mouse, selected_containers_, event.id);
  if (!type) return;
  switch (*type) {
    case SelectionType::deselect: deselect_container(event.id); break;
    case SelectionType::select: select_container(event.id); break;
    case SelectionType::clear: clear_container_selection(); break;
    case SelectionType::select_only:
      clear_all_selections();
      select_container(event.id);
      break;
  }
}

void DorvProject::asset_clicked(const NodeEvent& event) {
  if (!event.mouse || !event.data.contains("asset")) return;
  const QString asset = QString::fromStdString(event.data["asset"].get<std::string>());
  if (assets_of(event.id) == nullptr) selected_assets_.emplace_back(event.id, QStringList());
  const auto type = selection_type(*event.mouse, *assets_of(event.id), asset);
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

void DorvProject::on_node_event(const NodeEvent& event) {
  if (event.name == QStringLiteral("click")) {
    container_clicked(event);
  } else if (event.name == QStringLiteral("asset_clicked")) {
    asset_clicked(event);
  }
}

void DorvProject::toggle_bulk_edit_ui() {
  const auto kind = selected_class();
  if (!kind || get_selected(*kind).size() <= 1) {
    bulk_bar_->hide();
    return;
  }
  bulk_bar_->show();
  if (*kind == Resource::standard_resource) {
    bulk_bar_->kind_stack()->hide();
    return;
  }
  bulk_bar_->set_kind_page(*kind == Resource::container ? BulkEditBar::container_page : BulkEditBar::asset_page);
  bulk_bar_->kind_stack()->show();
}

// Tree

bool DorvProject::in_tree(const QString& container_id, const std::optional<QString>& asset_id) const {
  const auto& states = tree_->states();
  auto state = states.find(container_id);
  if (state == states.end() || !tree_->root()) return false;
  if (!asset_id) return true;
  const auto& container = tree_->root()->descendant_from_path(state->second.index_path);
  const std::string asset = asset_id->toStdString();
  return std::any_of(container.assets.begin(), container.assets.end(),
                     [&](const auto& candidate) { return candidate->id() == asset; });
}

void DorvProject::reinitialize_tree() {
  tree_->init_tree();
  reselect();
}

void DorvProject::reload_from_disk() {
  for (const QDialog* dialog : tree_->findChildren<QDialog*>()) {
    if (dialog->isVisible()) {
      watcher_->defer();
      return;
    }
  }
  const int across = scroll_->horizontalScrollBar()->value();
  const int down = scroll_->verticalScrollBar()->value();
  keep_scroll_ = true;
  tree_->init_tree(tree_->collapsed_ids());
  keep_scroll_ = false;
  reselect();
  tree_->layout()->activate();
  tree_->adjustSize();
  scroll_->horizontalScrollBar()->setValue(across);
  scroll_->verticalScrollBar()->setValue(down);
}

void DorvProject::reselect() {
  // Renamed, excluded or deleted resources leave the selection: nothing on
  // screen could show them as selected, yet the bulk actions would act on them.
  const QStringList containers = selected_containers_;
  selected_containers_.clear();
  for (const QString& id : containers) {
    if (in_tree(id)) select_container(id);
  }
  const AssetSelection assets = selected_assets_;
  selected_assets_.clear();
  for (const auto& [container, ids] : assets) {
    if (!in_tree(container)) continue;
    selected_assets_.emplace_back(container, QStringList());
    for (const QString& asset : ids) {
      if (in_tree(container, asset)) select_asset(container, asset);
    }
  }
  toggle_bulk_edit_ui();
}

void DorvProject::center(const std::optional<QString>& id) {
  QString target;
  if (id) {
    target = *id;
  } else {
    if (!tree_->root()) return;
    target = QString::fromStdString(tree_->root()->id());
  }
  QWidget* widget = node_widget(target);
  if (widget == nullptr) return;
  // Before the view is on screen its size is not known yet: centre again then.
  if (!id) center_pending_ = !scroll_->viewport()->isVisible();
  // Laid out now, so the node has its place before the scroll is chosen.
  tree_->layout()->activate();
  tree_->adjustSize();
  const QRect frame = widget->geometry();
  const QSize viewport = scroll_->viewport()->size();
  scroll_->ensureVisible(frame.center().x(), frame.center().y(), viewport.width() / 2, viewport.height() / 2);
}

void DorvProject::set_preview() {
  tree_->set_preview(preview_box_->currentType());
  // Asset labels are made when their page is first shown: mark the selected.
  for (const auto& [container, assets] : selected_assets_) {
    for (const QString& asset : assets) {
      if (QWidget* label = asset_label(container, asset)) toggle_widget_css_class(label, QStringLiteral("selected"));
    }
  }
}

void DorvProject::refresh_status() {
  if (tree_->root()) status_worker_->refresh(QString::fromStdString(tree_->root()->id()));
}

void DorvProject::root_change() {
  watcher_->watch(tree_->root().get());
  // Every load of the tree: a root change, a change on disk, the end of an analysis.
  refresh_status();
  update_project_open();
  if (tree_->root()) {
    tree_stack_->setCurrentIndex(tree_page);
    if (!keep_scroll_) center();
  } else {
    tree_stack_->setCurrentIndex(root_not_found_page);
  }
}

bool DorvProject::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport()) {
    if (event->type() == QEvent::Wheel) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (wheel->modifiers() & Qt::ShiftModifier) {
        const QPoint angle = wheel->angleDelta();
        const int delta = angle.y() != 0 ? angle.y() : angle.x();
        QScrollBar* bar = scroll_->horizontalScrollBar();
        bar->setValue(bar->value() - delta * QApplication::wheelScrollLines() * bar->singleStep() / 120);
        return true;
      }
    } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && center_pending_) {
      // After the layout has given the tree its size.
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (center_pending_) center();
          },
          Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void DorvProject::toggle_search_and_select(std::optional<bool> visible) {
  const bool show = visible.value_or(search_panel_->isHidden());
  search_panel_->setVisible(show);
  search_toggle_->setText(show ? QStringLiteral("<") : QStringLiteral(">"));
}

// Analysis

void DorvProject::analyze_or_cancel() {
  switch (analysis_state()) {
    case AnalysisState::ready: analyze(); break;
    case AnalysisState::running: cancel_analysis(); break;
    default: break;
  }
}

void DorvProject::analyze() {
  update_project_open();
  if (!project_open_) {
    emit message(Message::warning(QStringLiteral("No project is open: choose a root Container first.")));
    return;
  }
  QString root;
  RunScope scope = RunScope::whole;
  if (selected_containers_.isEmpty()) {
    root = this->root();
  } else if (selected_containers_.size() == 1) {
    root = selected_containers_.front();
    scope = RunScope::selected;
  } else {
    emit message(Message::warning(QStringLiteral("Only one Container can be selected for analysis.")));
    return;
  }
  start_analysis(root, scope);
}

void DorvProject::analyze_scope(RunScope scope) {
  update_project_open();
  if (!project_open_) {
    emit message(Message::warning(QStringLiteral("No project is open: choose a root Container first.")));
    return;
  }
  if (analysis_state() != AnalysisState::ready) return;
  if (scope != RunScope::selected) return start_analysis(root(), scope);
  if (selected_containers_.size() != 1) {
    emit message(Message::warning(QStringLiteral("Select one Container to analyze it alone.")));
    return;
  }
  start_analysis(selected_containers_.front(), scope);
}

void DorvProject::start_analysis(const QString& root, RunScope scope) {
  run_status_->clear_progress();
  const RunChoices choices = analysis_controls_->choices(scope);
  keep_going_run_ = choices.keep_going;
  failed_log_.clear();
  runner_->analyze(root, choices, this->root());
}

void DorvProject::analyze_native(const QString& root) {
  if (analysis_state() == AnalysisState::ready) set_analysis_state(AnalysisState::running);
  runner_->analyze_native(root);
}

void DorvProject::cancel_analysis() { runner_->cancel_analysis(); }

// Search and bulk actions

namespace {

// The view's selection as the search changes it.
class ViewSelection : public SelectionTarget {
 public:
  explicit ViewSelection(DorvProject& view) : view_(view) {}
  void select_container(const QString& id) override { view_.select_container(id); }
  void deselect_container(const QString& id) override { view_.deselect_container(id); }
  void clear_container_selection() override { view_.clear_container_selection(); }
  void select_asset(const QString& container, const QString& asset) override { view_.select_asset(container, asset); }
  void deselect_asset(const QString& container, const QString& asset) override {
    view_.deselect_asset(container, asset);
  }
  void clear_asset_selection() override { view_.clear_asset_selection(); }

 private:
  DorvProject& view_;
};

}  // namespace

void DorvProject::search_and_select() {
  const SelectionOperation operation = search_panel_->operation();
  SearchFormValue value;
  try {
    value = search_form_->searchValue();
  } catch (const std::exception& error) {
    // The panel stays open with what was typed, so it can be corrected.
    emit message(
        Message::error(QStringLiteral("Invalid search criteria. %1").arg(QString::fromUtf8(error.what())), error));
    return;
  }
  ResourceIds selection;
  selection.containers.assign(selected_containers_.begin(), selected_containers_.end());
  for (const auto& [container, assets] : selected_assets_)
    selection.assets.emplace_back(container, std::vector<QString>(assets.begin(), assets.end()));
  const ResourceIds project = tree_->root() ? project_resources(*tree_->root()) : ResourceIds();
  ViewSelection target(*this);
  const bool done = desktop::search_and_select(operation, value, selection, project, target, root(),
                                               [this](const Message& reported) { emit message(reported); });
  if (!done) return;
  // The panel stays open with its query: Union, Subtract and Intersect build
  // on the last search.
  toggle_bulk_edit_ui();
}

void DorvProject::bulk_edit_properties() { bulk_actions_->bulk_edit_properties(); }

void DorvProject::bulk_edit_tags() { bulk_actions_->bulk_edit_tags(); }

void DorvProject::bulk_edit_metadata() { bulk_actions_->bulk_edit_metadata(); }

void DorvProject::bulk_edit_scripts() { bulk_actions_->bulk_edit_scripts(); }

void DorvProject::bulk_add_asset() { bulk_actions_->bulk_add_asset(); }

void DorvProject::bulk_edit_asset_file() { bulk_actions_->bulk_edit_asset_file(); }

}  // namespace dorv::desktop
