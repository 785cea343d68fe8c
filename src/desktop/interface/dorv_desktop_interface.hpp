#pragma once
// The main window's central widget: asks the project document to open a
// root and follows the root it says; owns the File Tree's file model, the
// menus, the two tabs and the messages window.
#include <QSettings>
#include <QWidget>
#include <optional>
#include <ostream>

#include "desktop/interface/root_prompts.hpp"
#include "desktop/lib/message.hpp"

class QAction;
class QFileSystemModel;
class QMainWindow;
class QPushButton;
class QMenu;
class QTabWidget;

class QLabel;

namespace dorv::desktop {

class DorvFileTree;
class DorvPropertiesEditor;
class AssetPreviewPane;
class DataPreview;
class DorvProject;
class MessageDialog;
class PreviewSplitter;

class DorvDesktopInterface : public QWidget {
  Q_OBJECT

 public:
  // Builds the window around itself and takes the start-up root: `start_root`
  // when given (the program's command line), else the stored one when "open
  // previous" is on, else through the prompt.
  DorvDesktopInterface(QMainWindow* window, const QString& resources = QStringLiteral("resources/base"),
                       bool debug = false, RootPrompts prompts = {}, std::optional<QString> start_root = std::nullopt);
  // Keeps what the open project's view looks like for its next opening.
  ~DorvDesktopInterface() override;

  // The open root: the document's.
  QString root() const;
  // Asks the document to open `root` (normalized; empty closes the project);
  // the window follows the document's rootPathChanged.
  void set_root(const QString& root);
  // Asks for a project root until one is accepted or the chooser is
  // cancelled; true when a root was set ("Open Project...").
  bool set_root_from_prompt();
  // Makes the root folder a Container through the Container dialog (as Set
  // root does) and shows it in both tabs.
  void make_root_container();
  // "New Project...": a folder chosen (or made in the chooser) becomes the
  // root Container through the Container dialog; a Container is opened as
  // it is. True when a root was set.
  bool new_project();
  // "Open Recent": opens the root when it is still a folder, else says so.
  void open_recent(const QString& root);
  // "Close Project": no root, nothing to show, and the next start asks.
  void close_project();
  // Fills "Open Recent" from the settings; folders no longer there are greyed.
  void update_recent_menu();

  QMenu* fileMenu() const { return file_menu_; }
  QMenu* recentMenu() const { return recent_menu_; }

  QFileSystemModel* fileModel() const { return file_model_; }
  MessageDialog* messages() const { return messages_; }
  // On the status bar: opens the messages window, and counts the messages
  // that came while it was closed ("Messages (3)").
  QPushButton* messagesButton() const { return messages_button_; }
  // On the status bar while the project or its status is read; hidden otherwise.
  QLabel* progressLabel() const { return progress_; }
  QTabWidget* tabs() const { return tabs_; }
  DorvFileTree* fileTree() const { return file_tree_; }
  DorvPropertiesEditor* propertiesEditor() const { return properties_editor_; }
  DataPreview* dataPreview() const { return data_preview_; }
  // The Project tab's preview of the Asset selected there.
  AssetPreviewPane* assetPreview() const { return asset_preview_; }
  DorvProject* project() const { return project_; }
  QMainWindow* window() const { return window_; }
  QString resources() const { return resources_; }
  bool debug() const { return debug_; }
  RootPrompts& prompts() { return prompts_; }
  // Where debug mode prints message details; standard output by default.
  void setDebugStream(std::ostream* out) { debug_out_ = out; }

  // Edit > Undo and Redo, View > Folder order.
  QAction* undoAction() const { return undo_action_; }
  QAction* redoAction() const { return redo_action_; }
  QAction* folderOrderAction() const { return folder_order_action_; }

  // The resource the properties editor shows.
  std::optional<QString> propertiesResource() const { return properties_resource_; }

 public slots:
  // Errors and warnings bring the messages window forward; other messages
  // are counted on the messages button.
  void add_message(const dorv::desktop::Message& message);
  void show_messages();
  // Re-reads the project into both tabs after a change on disk: the Project
  // tab's tree (keeping its selection), the File Tree's commands and the
  // properties editor. Every change made through the desktop ends here.
  void reloadProjectViews();
  // Shows the file tree's single selected resource in the properties editor.
  void set_properties_resource();
  // Selects `path` in the File Tree and, on the Project tab, what holds it
  // there (an input chosen in "Show how it was made").
  void selectInProject(const QString& path);
  void update_settings();
  void show_help();
  void show_action_help();
  void show_about();
  // Takes back (does again) the last change the desktop made to the project,
  // then re-reads the views; a refusal is a message.
  void undo();
  void redo();
  void set_folder_order(bool folder_order);
  // Writes the open project's view (preview field, zoom, collapsed nodes,
  // tab, splitter sizes) to the settings, and puts back what they hold.
  void remember_project() const;
  void recall_project();

 signals:
  // For the properties editor: the resource to show, or none.
  void propertiesResourceChanged(const std::optional<QString>& resource);

 private:
  void build_menus();
  // The window title for the open root, named after the parsed root Container.
  void update_title();
  void build_tabs();
  // The file tree's selected paths; the root when nothing is selected.
  QStringList selected_paths() const;
  std::optional<QString> accept_folder(const QString& folder);
  void update_messages_button();
  // The folder made a Container with the dialog's properties: its path
  // (renamed when the dialog asked so), or nothing when cancelled or refused.
  std::optional<QString> make_container_of(const QString& folder);
  // What a new root of the document changes here: the last and recent
  // roots, the editor's root, the undo session, the title and the memory
  // of the project left and the one opened.
  void follow_root(const QString& root);
  // Where the root prompts start, above this: the open root, the home
  // folder until a root was first set.
  QString prompt_base() const;
  // Sets the root; the same folder is read again into both tabs.
  void open_root(const QString& root);
  void update_undo_actions();

  bool debug_;
  QMainWindow* window_;
  QString resources_;
  RootPrompts prompts_;
  QFileSystemModel* file_model_;
  MessageDialog* messages_;
  QPushButton* messages_button_ = nullptr;
  QLabel* progress_ = nullptr;
  int unread_ = 0;
  QTabWidget* tabs_ = nullptr;
  QMenu* file_menu_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  DorvFileTree* file_tree_ = nullptr;
  DorvPropertiesEditor* properties_editor_ = nullptr;
  DataPreview* data_preview_ = nullptr;
  AssetPreviewPane* asset_preview_ = nullptr;
  DorvProject* project_ = nullptr;
  PreviewSplitter* project_splitter_ = nullptr;
  PreviewSplitter* editor_splitter_ = nullptr;
  QAction* undo_action_ = nullptr;
  QAction* redo_action_ = nullptr;
  QAction* folder_order_action_ = nullptr;
  // The root whose view is remembered when another is opened.
  QString remembered_root_;
  bool root_set_ = false;
  std::optional<QString> properties_resource_;
  // From a save's re-read until it arrives: the editor is reloaded once, at the save.
  bool reloading_ = false;
  std::ostream* debug_out_;
};

// The line debug mode prints for a message: its underlying error, or a
// fixed text when it has none.
QString debug_text(const Message& message);

}  // namespace dorv::desktop
