#pragma once
// The project folder as a plain file tree, with the commands that turn
// folders into Containers and Assets and attach scripts. Outcomes that the
// user should see leave as messages, one per failed path. Given the open
// project's document, it is a view over it: the resources selected here are
// the document's selection and the other way round, and every read of the
// project updates the commands.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>

#include "core/json.hpp"
#include "desktop/lib/form_values.hpp"
#include "desktop/lib/message.hpp"

class QFileSystemModel;
class QItemSelectionModel;
class QPushButton;
class QTreeView;

namespace dorv::desktop {

class ProjectDocument;

class DorvFileTree : public QWidget {
  Q_OBJECT

 public:
  // The model is the main window's; this widget only shows it.
  explicit DorvFileTree(QFileSystemModel* model, QWidget* parent = nullptr);

  // Follows `document` (it outlives this widget): its root becomes the
  // model's root and the view's, now and at each rootPathChanged; the
  // folders shown stay the model's.
  void setDocument(ProjectDocument* document);

  // The document's root; the model's without a document.
  QString root() const;
  // The distinct paths of the selected rows; the root when none is selected.
  QStringList selected_paths() const;
  QItemSelectionModel* selectionModel() const;

  QTreeView* view() const { return view_; }
  // By key: make_container, add_children, make_asset, add_assets, set_scripts, add_scripts,
  // new_note, rename_note, delete_note.
  QPushButton* command(const QString& key) const;

 public slots:
  // Enables the commands that fit the selection; none while the root is no
  // Container (no project is open).
  void updateCommands();
  // Makes the path the one selected row (after a save renamed a folder).
  void selectPath(const QString& path);

  void make_container();
  void add_children();
  void make_asset();
  void add_assets();
  void set_scripts();
  void add_scripts();
  // "New Note" for the selected resource; Rename and Delete (to the trash) for the selected note.
  void new_note();
  void rename_note();
  void delete_note();

 signals:
  void message(const dorv::desktop::Message& message);
  // A command changed the project on disk (for one path or more).
  void projectChanged();

 private:
  void follow_root(const QString& root);
  // The selection of resources, from the rows to the document and back.
  void select_in_document();
  void select_from_document(const QString& path, bool selected);
  // Runs `step` once per selected path; a failure of one path is reported
  // and the next path goes on.
  // Then reports the change, when a step made one, and updates the commands.
  // All of it is one undo step, `label`, comparing each path's folder (with
  // `inside`, the Container each path is, where something is made).
  // The folder of `data_file` too: a data file moved in goes back there.
  template <class F>
  void for_each_path(const QString& label, bool inside, F&& step, const QString& data_file = {});
  // The Asset dialog's value as the controller takes it.
  struct AssetRequest;
  AssetRequest asset_request(const AssetValue& value) const;
  void open_asset_dialog(bool add);
  void open_scripts_dialog(bool add);
  QString relative_to_root(const QString& path) const;

  QFileSystemModel* model_;
  ProjectDocument* document_ = nullptr;
  // Set while one selection follows the other, so it does not echo back.
  bool syncing_ = false;
  QTreeView* view_ = nullptr;
  std::map<QString, QPushButton*> commands_;
};

}  // namespace dorv::desktop
