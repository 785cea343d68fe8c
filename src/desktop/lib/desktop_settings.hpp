#pragma once
// The desktop's preferences, typed: one member per stored key, with its
// default. Enumerations are stored by member name; the key names and forms
// are those of every earlier store, so a user's preferences still load.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "controller/enums.hpp"
#include "controller/resource_ops/choices.hpp"

namespace dorv::desktop {

struct DesktopSettings {
  // The stored keys.
  static inline const QString username_key = QStringLiteral("username");
  static inline const QString open_previous_key = QStringLiteral("project/open_previous");
  static inline const QString move_assets_key = QStringLiteral("project/move_assets");
  static inline const QString folder_name_field_key = QStringLiteral("project/folder_name_field");
  static inline const QString rename_folder_key = QStringLiteral("project/rename_folder");
  static inline const QString delete_on_tree_exclude_key = QStringLiteral("project/delete_on_tree_exclude");
  static inline const QString indent_metadata_key = QStringLiteral("project/indent_metadata_object");
  static inline const QString show_inherited_key = QStringLiteral("project/show_inherited_metadata");
  static inline const QString terminal_key = QStringLiteral("analysis/executables/terminal");
  static inline const QString python_key = QStringLiteral("analysis/executables/python");
  static inline const QString warm_key = QStringLiteral("analysis/warm");
  static inline const QString keep_going_key = QStringLiteral("analysis/keep_going");
  static inline const QString keep_logs_key = QStringLiteral("analysis/keep_logs");
  // The folder opened last, for "Open previous project on start"; the open
  // root itself is the project document's (ProjectDocument::root_path).
  static inline const QString last_root_key = QStringLiteral("root");
  // The project roots opened last, the newest first, for "Open Recent".
  static inline const QString recent_roots_key = QStringLiteral("project/recent_roots");
  static constexpr int max_recent_roots = 10;
  // View > Folder order: children as the folder lists them, Assets by
  // lower-case name, instead of the natural order of their names.
  static inline const QString folder_order_key = QStringLiteral("view/folder_order");

  QString username;
  bool open_previous = true;
  // Absent when never chosen: a form then leaves the file where it is, a drop
  // onto a Container moves it. A member name, or the older boolean (true
  // `move`, false `false`); any other text reads as `copy`.
  std::optional<controller::MoveAssetFile> move_assets;
  // A member name, or the member's number of an older store; else `name`.
  controller::FolderNameField folder_name_field = controller::FolderNameField::name;
  bool rename_folder = true;
  bool delete_on_tree_exclude = false;
  bool indent_metadata_object = true;
  bool show_inherited_metadata = false;
  QString terminal;
  QString python;
  bool warm = false;
  bool keep_going = false;
  bool keep_logs = false;
  QString last_root;
  QStringList recent_roots;
  bool folder_order = false;

  // Every member from the application's store, defaults where a key is absent.
  static DesktopSettings load();

  // Writes what the preferences window shows (not the run choices, not the root).
  void save_preferences() const;
  void save_run_choices() const;
  // The root to open on the next start (none when empty); a root also goes
  // to the front of the recent ones, which keep `max_recent_roots`.
  static void save_last_root(const QString& root);
  static void save_folder_order(bool folder_order);

  // What a form's "Rename folder" box asks for: nothing when unticked,
  // otherwise renaming after the folder-name field.
  controller::RenameChoice rename_choice(bool ticked) const;
};

// What the desktop keeps of one project from one start to the next, under
// "projects/<digest of the root>/" (the root itself beside, in "root").
struct ProjectMemory {
  static inline const QString group = QStringLiteral("projects");

  // False when nothing was kept for the root: the members are defaults.
  bool remembered = false;
  std::optional<controller::ContainerFields> preview;  // absent: "-None-"
  double zoom = 1.0;
  QStringList collapsed;  // Containers by their path below the root ("" the root)
  int tab = 0;
  // Splitter sizes by the settings key the splitter keeps them under.
  QMap<QString, QVariantList> splitters;

  static ProjectMemory load(const QString& root);
  void save(const QString& root) const;
  // The settings group of `root`.
  static QString group_of(const QString& root);
};

}  // namespace dorv::desktop
