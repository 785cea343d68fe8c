/*
 * Builds the content of the main window, its menus and two tabs, and keeps them on one shared
 * ProjectDocument. set_root opens a path in that document, whose signal leads to follow_root,
 * which stores and restores the state of each project, switches the undo session and refreshes
 * title and recent list. The file tree's selection becomes a resource id, which
 * propertiesResourceChanged hands to the editor and the preview. Saves, undo and redo end in
 * reloadProjectViews, which reads the project again within the same root.
 */
#include "desktop/interface/dorv_desktop_interface.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iostream>
#include <set>
#include <utility>

#include "controller/paths.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"
#include "core/errors.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/help/about_dialog.hpp"
#include "desktop/components/help/action_help_dialog.hpp"
#include "desktop/components/help/help_dialog.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/preview/asset_preview_pane.hpp"
#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/preview/preview_splitter.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/interface/window_title.hpp"
#include "desktop/lib/creator_properties.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/lib/plain_text.hpp"
#include "desktop/lib/style_sheets.hpp"
#include "desktop/lib/undo_session.hpp"
#include "desktop/settings/settings_dialog.hpp"

namespace dorv::desktop {

namespace {

// Shows a heap-allocated dialog without blocking. WA_DeleteOnClose deletes it when it closes, so
// the caller must not own it or keep using the pointer.
template <class Dialog>
void show_new(Dialog* dialog) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  // It takes the keyboard at once, so Escape closes it.
  dialog->raise();
  dialog->activateWindow();
}

// Whether the editor's resource is an Asset (its folder or its object file).
bool shows_asset(const std::optional<QString>& resource) {
  // set_properties_resource sends no resource unless exactly one path is selected and a resource
  // id can be found for it.
  if (!resource) return false;
  try {
    const std::string path = resource->toStdString();
    std::optional<controller::Resource> kind = controller::type_of_resource_file(path);
    if (!kind) kind = controller::resource_type(path);
    return kind == controller::Resource::asset;
  } catch (const std::exception&) {
    return false;  // both object files: the editor says so, there is nothing to preview
  }
}

}  // namespace

// A message without raw text still gives a line, so the debug output has an entry for it.
QString debug_text(const Message& message) {
  return message.raw ? *message.raw : QStringLiteral("An error occurred but no debugging data was provided.");
}

// The order of steps matters. build_menus makes the actions that the natural-order line and
// update_undo_actions read, build_tabs makes project_, and the document's signals are connected
// before the first root is set at the end, so that opening it already runs follow_root.
DorvDesktopInterface::DorvDesktopInterface(QMainWindow* window, const QString& resources, bool debug,
                                           RootPrompts prompts, std::optional<QString> start_root)
    : QWidget(window), debug_(debug), window_(window), resources_(resources), prompts_(std::move(prompts)),
      debug_out_(&std::cout) {
  // Its root is the document's: the File Tree sets it at each rootPathChanged.
  file_model_ = new QFileSystemModel(this);

  window_->setGeometry(100, 100, 1000, 600);
  window_->setWindowTitle(QStringLiteral("Dorv Desktop"));
  build_menus();

  // A window of its own; it takes no room in the layout.
  messages_ = new MessageDialog(this);
  messages_->setWindowFlag(Qt::Window);
  messages_->setWindowTitle(QStringLiteral("Messages | Dorv Desktop"));
  messages_->setStyleSheet(messages_style_sheet());
  messages_button_ = new QPushButton(QStringLiteral("Messages"), this);
  messages_button_->setObjectName(QStringLiteral("messages_button"));
  messages_button_->setFlat(true);
  // Clicking the button leaves the keyboard focus in the field being edited.
  messages_button_->setFocusPolicy(Qt::NoFocus);
  window_->statusBar()->addPermanentWidget(messages_button_);
  connect(messages_button_, &QPushButton::clicked, this, &DorvDesktopInterface::show_messages);
  // However it comes on screen, what it holds has been seen.
  connect(messages_, &MessageDialog::shown, this, [this] {
    unread_ = 0;
    update_messages_button();
  });
  update_messages_button();

  build_tabs();
  // build_menus restored the checkbox before its toggled signal was connected, so the document has
  // not heard of the setting and gets it here.
  project_->document()->set_natural_order(!folder_order_action_->isChecked());
  // What is being read, for a large project that takes a while to open.
  progress_ = plain_label(QString(), window_->statusBar());
  progress_->setObjectName(QStringLiteral("read_progress"));
  progress_->hide();
  window_->statusBar()->addWidget(progress_);
  // Both signals run this one lambda, and it asks both sources afresh. The label therefore stays
  // while either is still working: if the tree is done and the status is not, the text changes to
  // the status alone instead of vanishing.
  const auto show_progress = [this] {
    const bool tree = project_->document()->loading();
    const bool status = project_->statusWorker()->busy();
    progress_->setText(tree && status ? QStringLiteral("Reading the project and its status...")
                       : tree         ? QStringLiteral("Reading the project...")
                                      : QStringLiteral("Reading the status..."));
    progress_->setVisible(tree || status);
  };
  connect(project_->document(), &ProjectDocument::loadingChanged, this, show_progress);
  connect(project_->statusWorker(), &StatusWorker::busyChanged, this, show_progress);
  connect(&UndoSession::instance(), &UndoSession::changed, this, &DorvDesktopInterface::update_undo_actions);
  update_undo_actions();
  setStyleSheet(main_style_sheet());
  show();

  // The document owns the root: whoever opens one, the window follows it.
  connect(project_->document(), &ProjectDocument::rootPathChanged, this, &DorvDesktopInterface::follow_root);
  connect(project_, &DorvProject::message, this, &DorvDesktopInterface::add_message);
  connect(project_, &DorvProject::makeRootContainer, this, &DorvDesktopInterface::make_root_container);
  // The editor shows what the project tree was just read from.
  connect(project_->tree(), &DorvProjectTree::treeInitialized, this, [this] {
    // The title takes the project's name from the parsed tree, so it is set again once the tree
    // has been read.
    update_title();
    // The read a save asked for: the editor shows what it saved already.
    if (!std::exchange(reloading_, false)) set_properties_resource();
  });
  // Node changes the tree does not re-read for: the node reloaded itself.
  project_->tree()->add_node_event_handler(
      QStringLiteral("tree_changed"), [this](const NodeEvent& event, DorvProjectTree&) {
        // An event without an "event" entry reads as an empty string and matches none of the names
        // below.
        const std::string action = event.data.value("event", std::string());
        if (action == "scripts_set" || action == "assets_added" || action == "asset_updated") set_properties_resource();
      });
  project_->tree()->add_node_event_handler(QStringLiteral("note_changed"),
                                           [this](const NodeEvent&, DorvProjectTree&) { set_properties_resource(); });

  // The first root comes from a non-empty start_root, made absolute against the working folder,
  // else from the last root when the settings ask for it, else from the prompt. The prompt's
  // result is ignored: cancelling leaves the window open with root_set_ still false.
  const DesktopSettings settings = DesktopSettings::load();
  if (start_root && !start_root->isEmpty()) {
    set_root(QDir(*start_root).absolutePath());
  } else if (settings.open_previous && !settings.last_root.isEmpty()) {
    set_root(settings.last_root);
  } else {
    set_root_from_prompt();
  }
  // Called directly because a cancelled prompt opens no root, and so no rootPathChanged has
  // reached the editor.
  set_properties_resource();
}

// The state is written here because the tabs and trees it is read from are child widgets, which
// QWidget's destructor deletes after this body. The undo session is one shared instance, so it is
// closed only while it still belongs to this window's root.
DorvDesktopInterface::~DorvDesktopInterface() {
  remember_project();
  if (UndoSession::instance().root() == root()) UndoSession::instance().close();
}

// Runs before build_tabs, so nothing executed here may touch project_ or the trees. The slots and
// lambdas use them later, when an action is triggered.
void DorvDesktopInterface::build_menus() {
  QMenuBar* bar = window_->menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("File"));
  file_menu_ = file;
  file->addAction(QStringLiteral("New Project..."), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                  [this] { new_project(); });
  file->addAction(QStringLiteral("Open Project..."), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                  [this] { set_root_from_prompt(); });
  recent_menu_ = file->addMenu(QStringLiteral("Open Recent"));
  // The list is filled again each time the menu opens, since a folder can vanish between two
  // openings. The call below gives it content before the first one.
  connect(recent_menu_, &QMenu::aboutToShow, this, &DorvDesktopInterface::update_recent_menu);
  update_recent_menu();
  file->addAction(QStringLiteral("Close Project"), this, &DorvDesktopInterface::close_project);
  file->addSeparator();
  file->addAction(QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), window_, &QWidget::close);
  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  undo_action_ = edit->addAction(QStringLiteral("Undo"), QKeySequence::Undo, this, &DorvDesktopInterface::undo);
  redo_action_ = edit->addAction(QStringLiteral("Redo"), QKeySequence::Redo, this, &DorvDesktopInterface::redo);
  edit->addSeparator();
  edit->addAction(QStringLiteral("Set root"), this, [this] { set_root_from_prompt(); });
  edit->addAction(QStringLiteral("Preferences..."), this, &DorvDesktopInterface::update_settings);
  QMenu* view = bar->addMenu(QStringLiteral("View"));
  folder_order_action_ = view->addAction(QStringLiteral("Folder order"));
  folder_order_action_->setCheckable(true);
  folder_order_action_->setToolTip(
      QStringLiteral("Children as their folder lists them, instead of in the natural order of their names"));
  // Set before toggled is connected: otherwise restoring a checked setting would run
  // set_folder_order, which uses project_ before it exists.
  folder_order_action_->setChecked(DesktopSettings::load().folder_order);
  connect(folder_order_action_, &QAction::toggled, this, &DorvDesktopInterface::set_folder_order);
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Help"), QKeySequence(Qt::Key_F1), this, &DorvDesktopInterface::show_help);
  help->addAction(QStringLiteral("Actions"), QKeySequence(Qt::Key_F2), this, &DorvDesktopInterface::show_action_help);
  help->addAction(QStringLiteral("About"), this, &DorvDesktopInterface::show_about);
}

// project_ comes first, as the asset preview and the file tree are both given its document. The
// connections come last, when the widgets they join have been made.
void DorvDesktopInterface::build_tabs() {
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget;
  layout->addWidget(tabs_);

  // The project view draws the Container tree with its own style sheet.
  auto* project_frame = new QFrame;
  project_frame->setObjectName(QStringLiteral("project_frame"));
  auto* project_layout = new QVBoxLayout(project_frame);
  project_ = new DorvProject(project_frame);
  project_->setObjectName(QStringLiteral("project_view"));
  project_->setStyleSheet(project_tree_style_sheet());
  // An Asset selected in the tree shows its data beside the tree.
  asset_preview_ = new AssetPreviewPane;
  asset_preview_->setObjectName(QStringLiteral("asset_preview"));
  asset_preview_->follow(project_->document());
  // remember_project and recall_project spell out this group name and the file tree's again.
  // Change them together, or a project's splitter sizes are no longer carried over.
  project_splitter_ = new PreviewSplitter(project_, asset_preview_, QStringLiteral("project/preview_sizes"));
  project_layout->addWidget(project_splitter_);
  tabs_->addTab(project_frame, QStringLiteral("Project"));

  auto* file_tab = new QWidget;
  auto* file_layout = new QHBoxLayout(file_tab);
  file_tree_ = new DorvFileTree(file_model_);
  file_tree_->setObjectName(QStringLiteral("file_tree"));
  // Both tabs show the one document: a selection in one is the other's.
  file_tree_->setDocument(project_->document());
  // The stretch factors 2 here and 3 for the editor side share the width in that ratio: of 1000
  // pixels about 400 and 600, as far as the minimum sizes allow.
  file_layout->addWidget(file_tree_, 2);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  file_layout->addWidget(line);
  properties_editor_ = new DorvPropertiesEditor;
  properties_editor_->setObjectName(QStringLiteral("properties_editor"));
  data_preview_ = new DataPreview;
  data_preview_->setObjectName(QStringLiteral("data_preview"));
  // The preview goes below the editor when both do not fit side by side.
  auto* editor_preview = editor_splitter_ =
      new PreviewSplitter(properties_editor_, data_preview_, QStringLiteral("file_tree/preview_sizes"));
  editor_preview->setObjectName(QStringLiteral("editor_preview"));
  // Passed as a function, so the width is measured when the splitter asks for it and not now,
  // while the editor has no resource yet.
  editor_preview->setPanelWidth([editor = properties_editor_] { return unscrolled_width(editor); });
  file_layout->addWidget(editor_preview, 3);
  tabs_->addTab(file_tab, QStringLiteral("File Tree"));
  // This binds to the selection model the tree has now. If the view were given another one, the
  // connection would have to be made again.
  connect(file_tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &DorvDesktopInterface::set_properties_resource);
  connect(file_tree_, &DorvFileTree::message, this, &DorvDesktopInterface::add_message);
  connect(properties_editor_, &DorvPropertiesEditor::message, this, &DorvDesktopInterface::add_message);
  connect(this, &DorvDesktopInterface::propertiesResourceChanged, properties_editor_,
          [this, editor_preview](const std::optional<QString>& resource) {
            properties_editor_->setResource(resource);
            data_preview_->setResource(resource, root());
            // Only an Asset has data (or a reason why not) to show: else the editor takes the room.
            editor_preview->setPreviewVisible(shows_asset(resource));
          });
  // A new root is what an empty selection stands for.
  connect(project_->document(), &ProjectDocument::rootPathChanged, this, &DorvDesktopInterface::set_properties_resource);
  // A save that renamed the folder: the tree's selection moves to the new
  // path, or the root does when it was the root that was renamed.
  connect(properties_editor_, &DorvPropertiesEditor::resourceRenamed, file_tree_,
          [this](const QString& old_path, const QString& new_path) {
            // With the root /p/a, a rename to /p/b opens /p/b as the root, while a rename of
            // /p/a/x to /p/a/y keeps the root and moves the selection.
            if (old_path == root()) {
              set_root(new_path);
            } else {
              file_tree_->selectPath(new_path);
            }
          });
  connect(file_tree_, &DorvFileTree::projectChanged, this, &DorvDesktopInterface::reloadProjectViews);
  connect(data_preview_, &DataPreview::selectRequested, this, &DorvDesktopInterface::selectInProject);
  connect(asset_preview_->preview(), &DataPreview::selectRequested, this, &DorvDesktopInterface::selectInProject);
  connect(properties_editor_, &DorvPropertiesEditor::resourceSaved, this, &DorvDesktopInterface::reloadProjectViews);
}

// The file tree takes the selection whichever tab is in front; the project tree is asked only
// while its own tab is. isAncestorOf is needed because the tab page is a frame around project_,
// not project_ itself.
void DorvDesktopInterface::selectInProject(const QString& path) {
  file_tree_->selectPath(path);
  if (tabs_->currentWidget() && tabs_->currentWidget()->isAncestorOf(project_)) project_->selectPath(path);
}

void DorvDesktopInterface::reloadProjectViews() {
  // Read on the pool: what arrives need not show the resource again.
  reloading_ = true;
  // reloading_ is set before this call, so it already holds should the tree report back during it.
  // The next treeInitialized clears the flag and skips its own refresh, which the last line here
  // does at once.
  project_->reinitialize_tree();
  file_tree_->updateCommands();
  set_properties_resource();
}

QString DorvDesktopInterface::root() const { return project_->document()->root_path(); }

// The path is normalized before the comparison, so another spelling of the open root is not taken
// for a change. When the path is the same the document is not opened again, and follow_root is
// called directly so that settings, title and menu are still brought up to date.
void DorvDesktopInterface::set_root(const QString& root) {
  // No root: the project was closed.
  const QString normal =
      root.isEmpty() ? QString() : QString::fromStdString(controller::normalize_path(root.toStdString()));
  root_set_ = true;
  ProjectDocument* document = project_->document();
  // The document says a new root at once, before its read: follow_root then runs.
  if (document->root_path() != normal) {
    document->open(normal);
  } else {
    follow_root(normal);
  }
}

// The callers start their prompt in the parent of this path, so that the folder itself can be
// picked there: with the root /data/project the prompt opens in /data. Before a root has been set,
// the home folder takes its place.
QString DorvDesktopInterface::prompt_base() const { return root_set_ ? root() : QDir::homePath(); }

// remembered_root_ is the project whose state the window last took over. remember_project writes
// under it, so that must run while it still names the former root, and recall_project reads under
// it, so that must come after the assignment. For an unchanged root both are skipped, and the tab,
// zoom and splitters stay as the user has them.
void DorvDesktopInterface::follow_root(const QString& normal) {
  DesktopSettings::save_last_root(normal);
  properties_editor_->setRoot(normal);
  if (remembered_root_ != normal) {
    // A reload still pending for the former project must not make the new project's first
    // treeInitialized skip the editor.
    reloading_ = false;
    remember_project();
    UndoSession::instance().open(normal);
  }
  update_title();
  update_recent_menu();
  if (remembered_root_ != normal) {
    remembered_root_ = normal;
    recall_project();
  }
}

void DorvDesktopInterface::update_title() {
  const QString open = root();
  if (open.isEmpty()) {
    window_->setWindowTitle(QStringLiteral("Dorv Desktop"));
    return;
  }
  // Right after a change of root the parsed tree may still be the former project's. Its name is
  // used only when its id matches the open root; until then the name stays empty and the title is
  // made from the path.
  const auto& parsed = project_ != nullptr ? project_->tree()->root() : nullptr;
  QString name;
  if (parsed && parsed->name.is_string() &&
      controller::normalize_path(parsed->id()) == controller::normalize_path(open.toStdString()))
    name = QString::fromStdString(parsed->name.get<std::string>());
  window_->setWindowTitle(window_title_for_project(name, open));
}

void DorvDesktopInterface::update_recent_menu() {
  if (recent_menu_ == nullptr) return;
  // clear() deletes the former actions, since the menu owns them, and their connections go with
  // them.
  recent_menu_->clear();
  const QStringList roots = DesktopSettings::load().recent_roots;
  for (const QString& recent : roots) {
    // "&" in a menu text marks a shortcut letter; a path shows it as it is.
    QAction* action = recent_menu_->addAction(QString(recent).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // A root moved or removed since stays listed, greyed, so the list does not jump.
    const bool there = QFileInfo(recent).isDir();
    action->setEnabled(there);
    if (!there) action->setToolTip(QStringLiteral("%1 is no longer there.").arg(recent));
    // `recent` is captured by copy, because the list it refers into ends with this function while
    // the action lives on.
    connect(action, &QAction::triggered, this, [this, recent] { open_recent(recent); });
  }
  if (roots.isEmpty()) recent_menu_->addAction(QStringLiteral("No recent projects"))->setEnabled(false);
  // QMenu shows no tooltips of its actions by default, so the reason for a grey entry would stay
  // unseen.
  recent_menu_->setToolTipsVisible(true);
}

// The folder is tested again, as it may have gone between filling the menu and the click;
// refilling the menu then greys the entry. A folder that is there still has to pass accept_folder,
// which can refuse it.
void DorvDesktopInterface::open_recent(const QString& recent) {
  if (!QFileInfo(recent).isDir()) {
    add_message(Message::error(QStringLiteral("Could not open %1: the folder is no longer there.").arg(recent)));
    update_recent_menu();
    return;
  }
  if (auto accepted = accept_folder(recent)) set_root(*accepted);
}

// The selection is cleared while the old root is still open, so no path of the closed project is
// left selected when the views hear of the empty root.
void DorvDesktopInterface::close_project() {
  file_tree_->view()->clearSelection();
  set_root(QString());
}

// Returns true only when a root was set. What resource_type says of the chosen folder decides: a
// Container is opened, another resource is refused, and a folder with no kind is made a Container
// without the question accept_folder asks. An exception or a cancelled dialog leaves the present
// project open.
bool DorvDesktopInterface::new_project() {
  // A function given in prompts_ takes the place of the real dialog; an empty one falls back to
  // it.
  const auto choose = prompts_.choose_folder ? prompts_.choose_folder : choose_root_folder;
  const QString folder = choose(this, QString::fromStdString(controller::parent_path(prompt_base().toStdString())));
  if (folder.isEmpty()) return false;
  std::optional<controller::Resource> kind;
  try {
    kind = controller::resource_type(folder.toStdString());
  } catch (const core::DorvError& error) {
    add_message(Message::error(QString::fromUtf8(error.what()), error));
    return false;
  }
  if (kind == controller::Resource::container) {
    // Already a project: opened as it is, nothing written.
    set_root(folder);
    return true;
  }
  if (kind) {
    add_message(Message::error(QStringLiteral("%1 is a Dorv resource, not a folder for a new project.").arg(folder)));
    return false;
  }
  if (auto made = make_container_of(folder)) {
    set_root(*made);
    return true;
  }
  return false;
}

// Whether the session has a label decides both the enabled state and the text: the label "rename"
// gives an enabled "Undo rename", no label a disabled "Undo".
void DorvDesktopInterface::update_undo_actions() {
  const UndoSession& session = UndoSession::instance();
  const auto undo_label = session.undoLabel();
  const auto redo_label = session.redoLabel();
  undo_action_->setEnabled(undo_label.has_value());
  undo_action_->setText(undo_label ? QStringLiteral("Undo %1").arg(*undo_label) : QStringLiteral("Undo"));
  redo_action_->setEnabled(redo_label.has_value());
  redo_action_->setText(redo_label ? QStringLiteral("Redo %1").arg(*redo_label) : QStringLiteral("Redo"));
}

// A step that throws is reported and the views are not read again; after one that succeeds both
// tabs are refreshed.
void DorvDesktopInterface::undo() {
  try {
    UndoSession::instance().undo();
  } catch (const std::exception& error) {
    add_message(Message::error(QString::fromUtf8(error.what()), error));
    return;
  }
  reloadProjectViews();
}

void DorvDesktopInterface::redo() {
  try {
    UndoSession::instance().redo();
  } catch (const std::exception& error) {
    add_message(Message::error(QString::fromUtf8(error.what()), error));
    return;
  }
  reloadProjectViews();
}

// When called directly with a value the action does not have, setChecked emits toggled and enters
// this function a second time. The inner call finds the action already matching, so the recursion
// ends there, and the outer call then applies the same value again. The document's flag is the
// opposite of the setting.
void DorvDesktopInterface::set_folder_order(bool folder_order) {
  DesktopSettings::save_folder_order(folder_order);
  if (folder_order_action_->isChecked() != folder_order) folder_order_action_->setChecked(folder_order);
  project_->document()->set_natural_order(!folder_order);
  project_->reinitialize_tree();
}

namespace {

// The splitters' own settings keys, for each arrangement.
QStringList splitter_keys(const QString& group) {
  // For "project/preview_sizes" this gives "project/preview_sizes/beside" and
  // "project/preview_sizes/below". recall_project appends the same two endings itself, so they
  // must agree.
  return {group + QStringLiteral("/beside"), group + QStringLiteral("/below")};
}

}  // namespace

// Works with remembered_root_ and not root(), because follow_root calls it when the document
// already names the next root. An empty one means that no project is open, and nothing is written.
void DorvDesktopInterface::remember_project() const {
  if (remembered_root_.isEmpty()) return;
  ProjectMemory memory;
  memory.remembered = true;
  memory.preview = project_->document()->preview();
  memory.zoom = project_->tree()->scale();
  const QDir root(remembered_root_);
  // Ids are stored relative to the root: under /p/a, the id /p/a/x becomes "x". The root itself
  // comes out of relativeFilePath as "." and is stored as an empty string, which recall_project
  // turns back into the root.
  for (const QString& id : project_->tree()->collapsedIds()) {
    const QString relative = root.relativeFilePath(id);
    memory.collapsed << (relative == QStringLiteral(".") ? QString() : relative);
  }
  memory.tab = tabs_->currentIndex();
  const QSettings store;
  // The splitters' settings keys are shared by all projects, so their present values are copied
  // into this project's memory. A key not yet written is left out, and recalling the project then
  // leaves that key alone.
  for (const QString& group : {QStringLiteral("project/preview_sizes"), QStringLiteral("file_tree/preview_sizes")}) {
    for (const QString& key : splitter_keys(group)) {
      if (store.contains(key)) memory.splitters[key] = store.value(key).toList();
    }
  }
  memory.save(remembered_root_);
}

// A project with nothing remembered keeps the tab, zoom and sizes the window has now.
// remembered_root_ must already name the new project.
void DorvDesktopInterface::recall_project() {
  const ProjectMemory memory = ProjectMemory::load(remembered_root_);
  if (!memory.remembered) return;
  // A stored index outside the present tabs, such as -1 for no current tab, is skipped.
  if (memory.tab >= 0 && memory.tab < tabs_->count()) tabs_->setCurrentIndex(memory.tab);
  // The splitters read their sizes from their own keys.
  QSettings store;
  for (auto it = memory.splitters.begin(); it != memory.splitters.end(); ++it) store.setValue(it.key(), it.value());
  for (PreviewSplitter* splitter : {project_splitter_, editor_splitter_}) {
    const QString key = splitter == project_splitter_ ? QStringLiteral("project/preview_sizes")
                                                      : QStringLiteral("file_tree/preview_sizes");
    const auto found =
        memory.splitters.find(key + (splitter->previewBelow() ? QStringLiteral("/below") : QStringLiteral("/beside")));
    // The arrangement now on screen gets its sizes directly, while those of the other one are only
    // in the settings. A splitter has two panes, so a list of any other length is not applied.
    if (found == memory.splitters.end() || found->size() != 2) continue;
    splitter->setSizes({found->at(0).toInt(), found->at(1).toInt()});
  }
  // Reverses the paths of remember_project: "x" under /p/a becomes /p/a/x and an empty entry the
  // root. cleanPath removes "." and ".." parts, so that the text can match an id.
  const QDir root(remembered_root_);
  std::set<QString> collapsed;
  for (const QString& relative : memory.collapsed)
    collapsed.insert(relative.isEmpty() ? remembered_root_ : QDir::cleanPath(root.filePath(relative)));
  // The tree may still be on its way.
  project_->document()->collapse(collapsed);
  project_->previewBox()->setCurrentType(memory.preview);
  project_->set_preview();
  project_->tree()->setScale(memory.zoom);
}

// Gives the path to open, or nothing when the folder is refused. A Container passes as it is, and
// any other folder is offered to be made one. Callers must use the returned path and not `folder`,
// since making the Container can rename the folder.
std::optional<QString> DorvDesktopInterface::accept_folder(const QString& folder) {
  std::optional<controller::Resource> kind;
  try {
    kind = controller::resource_type(folder.toStdString());
  } catch (const core::DorvError& error) {
    // Both object files: neither kind can be shown as the root.
    add_message(Message::error(QString::fromUtf8(error.what()), error));
    return std::nullopt;
  }
  if (kind == controller::Resource::container) return folder;

  const auto offer = prompts_.offer_container ? prompts_.offer_container : ask_make_container;
  if (!offer(this, folder)) return std::nullopt;
  return make_container_of(folder);
}

// Without a container_dialog function the default ContainerDialogResult is used and nothing is
// asked. A dialog that returns nothing counts as cancelled and ends without a message, whereas a
// failure to make the Container is reported.
std::optional<QString> DorvDesktopInterface::make_container_of(const QString& folder) {
  ContainerDialogResult chosen;
  if (prompts_.container_dialog) {
    auto result = prompts_.container_dialog(this, folder);
    if (!result) return std::nullopt;
    chosen = std::move(*result);
  }
  // The creator settings go in first and the dialog's properties over them, so a key present in
  // both ends with the dialog's value.
  core::Json properties = creator_properties_from_settings();
  for (const auto& [key, value] : chosen.properties.items()) properties[key] = value;
  try {
    return QString::fromStdString(controller::to_container(folder.toStdString(), properties, chosen.rename_folder));
  } catch (const std::exception& error) {
    add_message(Message::error(QStringLiteral("Could not make %1 a Container.").arg(folder), error));
    return std::nullopt;
  }
}

// Asks until a folder is accepted or the prompt returns an empty path. A choose_folder function
// that keeps giving the same refused folder would never let this loop end.
bool DorvDesktopInterface::set_root_from_prompt() {
  const auto choose = prompts_.choose_folder ? prompts_.choose_folder : choose_root_folder;
  QString start = QString::fromStdString(controller::parent_path(prompt_base().toStdString()));
  while (true) {
    const QString folder = choose(this, start);
    if (folder.isEmpty()) return false;
    // After a refusal the next prompt opens beside the refused folder: with /a/b refused, it
    // starts in /a.
    start = QString::fromStdString(controller::parent_path(folder.toStdString()));
    if (auto accepted = accept_folder(folder)) {
      open_root(*accepted);
      return true;
    }
  }
}

// The old root is read before set_root changes it. Making /p/a a Container without a rename leaves
// the path equal, so the reload is asked for here; a rename to /p/b changes the root and the
// document's signal does the work. The parameter hides the method root(), hence this->.
void DorvDesktopInterface::open_root(const QString& root) {
  const QString before = this->root();
  set_root(root);
  // The same folder, now a Container: no change of root tells the tabs.
  if (this->root() == before) reloadProjectViews();
}

// The root can be a folder that is no Container, as the constructor opens the start and last roots
// without accept_folder.
void DorvDesktopInterface::make_root_container() {
  if (auto made = make_container_of(root())) open_root(*made);
}

QStringList DorvDesktopInterface::selected_paths() const { return file_tree_->selected_paths(); }

// Turns the selection into one resource id, or into none for several paths or a path without an
// id. The signal is emitted even when the id is unchanged, which is how reloadProjectViews gets
// the same resource shown again.
void DorvDesktopInterface::set_properties_resource() {
  const QStringList paths = selected_paths();
  std::optional<QString> resource;
  if (paths.size() == 1) {
    try {
      resource = QString::fromStdString(controller::resource_id(paths.front().toStdString()));
    } catch (const core::DorvError&) {
      // Not a resource: the editor shows nothing.
    }
  }
  properties_resource_ = resource;
  emit propertiesResourceChanged(resource);
}

void DorvDesktopInterface::add_message(const Message& message) {
  if (debug_ && debug_out_) {
    *debug_out_ << debug_text(message).toStdString() << std::endl;
  }
  messages_->addMessage(message);
  // Only what needs the user's attention comes forward; the rest is counted
  // on the status bar's button until the window is opened.
  if (message.type == MessageType::error || message.type == MessageType::warning) {
    show_messages();
    return;
  }
  // A message that arrives while the window is visible counts as seen. Errors and warnings have
  // returned above, as they open the window instead of being counted.
  if (!messages_->isVisible()) ++unread_;
  update_messages_button();
}

// show() does nothing for a window that is already open, so the other two calls bring it forward
// from behind the main window.
void DorvDesktopInterface::show_messages() {
  messages_->show();
  messages_->raise();
  messages_->activateWindow();
}

// Must be called after each change of unread_, which it only reads. With 1 the button says
// "Messages (1)" in bold and its tooltip "1 new message", with 3 the tooltip ends in "messages",
// and with 0 the plain text returns.
void DorvDesktopInterface::update_messages_button() {
  messages_button_->setText(unread_ > 0 ? QStringLiteral("Messages (%1)").arg(unread_) : QStringLiteral("Messages"));
  QFont font = messages_button_->font();
  font.setBold(unread_ > 0);
  messages_button_->setFont(font);
  messages_button_->setToolTip(unread_ > 0
                                   ? QStringLiteral("%1 new message%2").arg(unread_).arg(unread_ == 1 ? "" : "s")
                                   : QStringLiteral("Show the messages window"));
}

// release() gives up the owning pointer because show_new leaves the deletion to WA_DeleteOnClose;
// keeping the owner would delete the dialog twice.
void DorvDesktopInterface::update_settings() { show_new(settings_dialog(this, root()).release()); }

void DorvDesktopInterface::show_help() { show_new(new HelpDialog(this, resources_)); }

void DorvDesktopInterface::show_action_help() { show_new(new ActionHelpDialog(this)); }

void DorvDesktopInterface::show_about() { show_new(new AboutDialog(this, resources_)); }

}  // namespace dorv::desktop
