/*
 * Shows the project's folders and turns the selected ones into Containers, Assets, scripts or
 * notes. A selection change decides which command buttons fit; a command opens a dialog, and its
 * acceptance runs one step per selected path inside a single undo record, after which
 * `projectChanged` tells the rest of the window. Note commands take their own shorter way. Once
 * `setDocument` has been called, the root comes from the document and the selection is kept equal
 * in both directions, with `syncing_` stopping one side's update from coming back as a new one.
 * Paths, not model indexes, are what the steps work with.
 */
#include "desktop/components/file_tree/dorv_file_tree.hpp"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "controller/enum_table.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops.hpp"
#include "core/errors.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/resource_forms/note_actions.hpp"
#include "desktop/components/resource_forms/resource_dialogs.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/lib/creator_properties.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/undo_session.hpp"

namespace dorv::desktop {

namespace {

constexpr int size_column = 1;

// Shows a dialog that deletes itself when closed and runs `on_accept` on Submit.
template <class F>
void open_dialog(std::unique_ptr<FormDialog> owned, bool modal, QObject* context, F on_accept) {
  // The dialog now belongs to Qt and dies on closing; `on_accept` gets it by reference and must
  // not keep it.
  FormDialog* dialog = owned.release();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(modal);
  // `context` ties the callback to the tree's life: when the tree is destroyed, the connection
  // goes too.
  QObject::connect(dialog, &QDialog::accepted, context, [dialog, on_accept] { on_accept(*dialog); });
  dialog->show();
}

QString text_of(const std::exception& error) { return error_text(error); }

// The submitted form's value; Submit has already checked that there is one.
std::optional<PropertiesValue> read_value(const FormDialog& dialog, DorvFileTree& tree) {
  // A value that cannot be read becomes a message and nullopt, and the callers then stop before
  // touching a folder.
  try {
    return dialog.form<DorvContainerProperties>()->propertiesValue();
  } catch (const std::exception& error) {
    emit tree.message(Message::error(text_of(error), error));
    return std::nullopt;
  }
}

}  // namespace

// What an Asset command passes to the controller, once the settings' defaults, the form's values
// and the derived name and path type have been merged by `asset_request`.
struct DorvFileTree::AssetRequest {
  core::Json properties;
  controller::MoveChoice move_file;
  controller::PathType path_type = controller::PathType::root;
  controller::RenameChoice rename_folder;
};

DorvFileTree::DorvFileTree(QFileSystemModel* model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  outer->addLayout(row);
  outer->addSpacing(35);

  view_ = new QTreeView;
  // Must come before the selection connections below, because setting a model gives the view a new
  // selection model.
  view_->setModel(model_);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setColumnWidth(0, 300);
  view_->hideColumn(size_column);
  view_->setRootIndex(model_->index(model_->rootPath()));
  row->addWidget(view_, 1);

  auto* column = new QVBoxLayout;
  column->setAlignment(Qt::AlignTop);
  row->addLayout(column);
  // Each group's keys and labels pair up by position. A group with fewer than three entries leaves
  // null pointers at the end, which is where the button loop stops.
  const struct {
    const char* title;
    const char* keys[3];
    const char* labels[3];
  } groups[] = {
      {"Containers", {"make_container", "add_children"}, {"Make Container", "Add Child"}},
      {"Assets", {"make_asset", "add_assets"}, {"Make Asset", "Add Asset"}},
      {"Scripts", {"set_scripts", "add_scripts"}, {"Set Scripts", "Add Scripts"}},
      {"Notes", {"new_note", "rename_note", "delete_note"}, {"New Note", "Rename Note", "Delete Note"}},
  };
  bool first = true;
  for (const auto& group : groups) {
    if (!first) column->addSpacing(10);
    first = false;
    auto* title = new QLabel(QString::fromLatin1(group.title));
    title->setAlignment(Qt::AlignCenter);
    setCssClass(title, QStringLiteral("section-title"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    for (int i = 0; i < 3 && group.keys[i] != nullptr; ++i) {
      auto* button = new QPushButton(QString::fromLatin1(group.labels[i]));
      setCssClass(button, QStringLiteral("btn-command"));
      // Buttons start disabled until `updateCommands` has seen a selection or a loaded folder.
      button->setEnabled(false);
      column->addWidget(button, 0, Qt::AlignHCenter);
      // The key is how `command`, `updateCommands` and the connections below find the button. A
      // key changed here must change there as well, since `at` throws on an unknown one.
      commands_[QString::fromLatin1(group.keys[i])] = button;
    }
  }

  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DorvFileTree::updateCommands);
  // The states need the root's entry, which the model gathers in the background.
  connect(model_, &QFileSystemModel::directoryLoaded, this, &DorvFileTree::updateCommands, Qt::SingleShotConnection);

  connect(commands_.at("make_container"), &QPushButton::clicked, this, &DorvFileTree::make_container);
  connect(commands_.at("add_children"), &QPushButton::clicked, this, &DorvFileTree::add_children);
  connect(commands_.at("make_asset"), &QPushButton::clicked, this, &DorvFileTree::make_asset);
  connect(commands_.at("add_assets"), &QPushButton::clicked, this, &DorvFileTree::add_assets);
  connect(commands_.at("set_scripts"), &QPushButton::clicked, this, &DorvFileTree::set_scripts);
  connect(commands_.at("add_scripts"), &QPushButton::clicked, this, &DorvFileTree::add_scripts);
  connect(commands_.at("new_note"), &QPushButton::clicked, this, &DorvFileTree::new_note);
  connect(commands_.at("rename_note"), &QPushButton::clicked, this, &DorvFileTree::rename_note);
  connect(commands_.at("delete_note"), &QPushButton::clicked, this, &DorvFileTree::delete_note);
  commands_.at("delete_note")->setToolTip(QStringLiteral("Moves the selected note to the trash."));
}

// Call it once with a document that is not null: the pointer is used at once, and a second call
// would add the connections again.
void DorvFileTree::setDocument(ProjectDocument* document) {
  document_ = document;
  // The document owns the root; the model lists what lies below it.
  connect(document_, &ProjectDocument::rootPathChanged, this, &DorvFileTree::follow_root);
  // The signal tells only of later changes, so a root the document already has is taken over here,
  // unless the model shows it already.
  if (model_->rootPath() != document_->root_path()) follow_root(document_->root_path());
  // One resource at a time: a row that stands for nothing there stays as it is.
  connect(document_, &ProjectDocument::containerSelectionChanged, this, &DorvFileTree::select_from_document);
  // The asset's own path is enough to find its row, so the Container's id is dropped.
  connect(document_, &ProjectDocument::assetSelectionChanged, this,
          [this](const QString&, const QString& asset, bool selected) { select_from_document(asset, selected); });
  // A read brings what changed: a row made a resource is one now, and the
  // commands fit what is there.
  connect(document_, &ProjectDocument::loaded, this, [this] {
    // After a read the same rows can stand for other things, without any selection signal from the
    // view, so both are brought up to date by hand.
    select_in_document();
    updateCommands();
  });
  // Connected here and not in the constructor, because there is nothing to synchronise before a
  // document is set.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DorvFileTree::select_in_document);
}

namespace {

// The Container, or the Container and Asset, that the row at `path` is itself
// (not a note or a data file inside it).
std::optional<std::pair<QString, std::optional<QString>>> resource_row(const ProjectDocument& document,
                                                                       const QString& path) {
  // The document also answers for paths inside a resource. For a row "a/data.csv" in the Asset "a"
  // it finds "a", the two paths differ, and the row counts as no resource. Canonical paths are
  // compared so that links or another spelling of the same folder still match.
  const auto found = document.resource_at(path);
  if (!found) return std::nullopt;
  const QString canonical = QFileInfo(path).canonicalFilePath();
  const QString& resource = found->second ? *found->second : found->first;
  if (QFileInfo(resource).canonicalFilePath() != canonical) return std::nullopt;
  return found;
}

}  // namespace

// Makes the document's selection match the rows: it collects the resources the rows stand for,
// deselects what is no longer among them, then selects the rest.
void DorvFileTree::select_in_document() {
  // While either side is being updated, the signals that the update causes end here.
  if (syncing_ || document_ == nullptr) return;
  QStringList containers;
  std::vector<std::pair<QString, QString>> assets;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    const auto found = resource_row(*document_, model_->filePath(index));
    if (!found) continue;
    if (found->second) {
      assets.emplace_back(found->first, *found->second);
    } else {
      containers << found->first;
    }
  }
  // Only what changes: the document keeps its order of first selection.
  syncing_ = true;
  // Loops over a copy, because `deselect_container` changes the list that is being walked; the
  // Assets below are copied for the same reason.
  for (const QString& id : QStringList(document_->selection().containers)) {
    if (!containers.contains(id)) document_->deselect_container(id);
  }
  for (const auto& [container, ids] : Selection::Assets(document_->selection().assets)) {
    for (const QString& asset : ids) {
      // Container and Asset are compared as a pair, since the document files its Assets under
      // their Container.
      if (std::find(assets.begin(), assets.end(), std::pair(container, asset)) == assets.end())
        document_->deselect_asset(container, asset);
    }
  }
  for (const QString& id : containers) document_->select_container(id);
  for (const auto& [container, asset] : assets) document_->select_asset(container, asset);
  syncing_ = false;
}

// The opposite direction: one resource selected or deselected in the document changes its row,
// while the other rows stay as they are.
void DorvFileTree::select_from_document(const QString& path, bool selected) {
  if (syncing_ || document_ == nullptr) return;
  const QModelIndex index = model_->index(path);
  // A path the model does not know has no row to change.
  if (!index.isValid()) return;
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (selected) {
    // A row inside the resource stands for it already (a note, a data file).
    for (const QModelIndex& row : view_->selectionModel()->selectedRows()) {
      const auto found = document_->resource_at(model_->filePath(row));
      // For an Asset its own path is compared, otherwise the Container's. With a note of "a"
      // selected, selecting "a" in the document therefore adds no second row.
      if (found && QFileInfo(found->second.value_or(found->first)).canonicalFilePath() == canonical) return;
    }
  }
  syncing_ = true;
  // The Rows flag covers all columns of the row; `selectedRows`, used for reading the selection
  // back, reports only fully selected rows.
  view_->selectionModel()->select(
      index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
  if (selected) {
    // NoUpdate moves the keyboard position without clearing the other selected rows.
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view_->scrollTo(index);
  }
  syncing_ = false;
}

// The document has the last word on the root; the model's root serves only while no document is
// set.
QString DorvFileTree::root() const { return document_ != nullptr ? document_->root_path() : model_->rootPath(); }

QItemSelectionModel* DorvFileTree::selectionModel() const { return view_->selectionModel(); }

QPushButton* DorvFileTree::command(const QString& key) const {
  auto it = commands_.find(key);
  return it == commands_.end() ? nullptr : it->second;
}

// A selected row gives one index per column, all with the same path, so repeats are dropped while
// the order is kept. With nothing selected the root itself is the target, which is why commands
// can work on the project's top folder. The result therefore has at least one entry, possibly an
// empty path when no project is open.
QStringList DorvFileTree::selected_paths() const {
  QStringList paths;
  QSet<QString> seen;
  for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) {
    const QString path = model_->filePath(index);
    if (!seen.contains(path)) {
      seen.insert(path);
      paths << path;
    }
  }
  if (paths.isEmpty()) paths << root();
  return paths;
}

void DorvFileTree::follow_root(const QString& root) {
  // Cleared first, so that no row of the old root remains selected under the new one.
  view_->clearSelection();
  if (model_->rootPath() != root) model_->setRootPath(root);
  view_->setRootIndex(model_->index(root));
  // No project open: no folders to show (the model's top would be the whole disk).
  view_->setVisible(!root.isEmpty());
  // Clearing an already empty selection sends no signal, so the commands for the new root are
  // worked out here.
  updateCommands();
}

// Replaces the whole selection by this row. `syncing_` is not set, so the document follows as it
// would after a click.
void DorvFileTree::selectPath(const QString& path) {
  const QModelIndex index = model_->index(path);
  if (!index.isValid()) return;
  view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(index);
}

void DorvFileTree::updateCommands() {
  // Everything is switched off first, so each early return below leaves the commands that do not
  // fit disabled.
  for (auto& [key, button] : commands_) button->setEnabled(false);
  const QStringList paths = selected_paths();
  // Commands are offered for one target only; with two rows selected all of them stay off.
  if (paths.size() != 1) return;
  const QString& path = paths.front();
  std::optional<controller::Resource> kind;
  try {
    // Without a root Container there is no project to change.
    if (controller::resource_type(root().toStdString()) != controller::Resource::container) return;
    kind = controller::resource_type(path.toStdString());
  } catch (const core::DorvError&) {
    return;  // both resource files: no command fits
  }
  // Must precede the file test below, which would otherwise end the function for a note that is a
  // file and leave its commands off.
  if (kind == controller::Resource::note) {
    for (const char* key : {"new_note", "rename_note", "delete_note"}) commands_.at(key)->setEnabled(true);
    return;
  }
  // The remaining commands act on folders, so a plain data file gets none.
  if (QFileInfo(path).isFile()) return;
  if (kind == controller::Resource::container || kind == controller::Resource::asset ||
      kind == controller::Resource::notes)
    commands_.at("new_note")->setEnabled(true);
  // No kind means an ordinary folder, which can still become either resource. An Asset or a notes
  // folder passes both branches and keeps only "New Note".
  if (!kind) {
    commands_.at("make_container")->setEnabled(true);
    commands_.at("make_asset")->setEnabled(true);
  } else if (*kind == controller::Resource::container) {
    for (const char* key : {"add_children", "add_assets", "set_scripts", "add_scripts"})
      commands_.at(key)->setEnabled(true);
  }
}

// Runs `step` on each selected path as one undo record and sends `projectChanged` once at the end
// if a step returned true. `inside` tells that the step creates something within the folder
// instead of changing the folder itself, which selects the undo scopes. `label` needs a %1 for the
// target.
template <class F>
void DorvFileTree::for_each_path(const QString& label, bool inside, F&& step, const QString& data_file) {
  bool changed = false;
  // Read when the dialog is accepted and then kept, so scopes, label and steps all use the same
  // list even if the selection changes meanwhile.
  const QStringList paths = selected_paths();
  std::vector<controller::UndoScope> scopes;
  for (const QString& path : paths) {
    for (auto& scope : inside ? child_scopes(path.toStdString()) : save_scopes(path.toStdString())) {
      scopes.push_back(std::move(scope));
    }
  }
  // The data file may lie outside the selected folders, so its folder is added to what the undo
  // record covers.
  if (!data_file.isEmpty()) scopes = with_file_folder(std::move(scopes), data_file.toStdString());
  // One path is named relative to the root; three give, for instance, "Make 3 folders a
  // Container".
  recorded(paths.size() == 1 ? label.arg(relative_to_root(paths.front()))
                             : label.arg(QStringLiteral("%1 folders").arg(paths.size())),
           scopes, [&] {
             for (const QString& path : paths) {
               try {
                 // `step` stands first because || skips its right side: with `changed ||
                 // step(path)` the work would stop after the first success.
                 changed = step(path) || changed;
               } catch (const std::exception& error) {
                 // A failure is caught per path, so the folders after it are still processed and
                 // earlier ones stay changed.
                 emit message(Message::error(text_of(error), error));
               }
             }
           });
  // The selection is the same but its folders may now be resources, so the buttons are worked out
  // again.
  updateCommands();
  if (changed) emit projectChanged();
}

QString DorvFileTree::relative_to_root(const QString& path) const {
  try {
    return QString::fromStdString(controller::relative_path(path.toStdString(), root().toStdString()));
  } catch (const std::exception&) {
    return path;  // no path from the root (another drive)
  }
}

void DorvFileTree::make_container() {
  // Modal, so the user cannot select other folders in the tree while filling in the form.
  open_dialog(container_properties_dialog(this), true, this, [this](FormDialog& dialog) {
    const auto read = read_value(dialog, *this);
    if (!read) return;
    const PropertiesValue& value = *read;
    for_each_path(QStringLiteral("Make %1 a Container"), false, [&](const QString& path) {
      const std::string folder = path.toStdString();
      // Asked separately from the conversion, so that a folder which may not become a resource is
      // reported with its own reason. Errors that are no DorvError go on to the catch in
      // `for_each_path`.
      try {
        controller::is_available_resource_path(folder);
      } catch (const core::DorvError& refusal) {
        emit message(Message::error(text_of(refusal), refusal));
        return false;
      }
      try {
        controller::to_container(folder, value.properties, value.rename_folder);
      } catch (const core::DorvError& refusal) {
        emit message(Message::error(QStringLiteral("%1 is already an Asset.").arg(path), refusal));
        return false;
      }
      return true;
    });
  });
}

// Unlike `make_container`, this writes a new folder inside the selected one, hence `inside` is
// true. The form's rename choice is not used.
void DorvFileTree::add_children() {
  open_dialog(container_properties_dialog(this), true, this, [this](FormDialog& dialog) {
    const auto read = read_value(dialog, *this);
    if (!read) return;
    const PropertiesValue& value = *read;
    for_each_path(QStringLiteral("Add a Container to %1"), true, [&](const QString& path) {
      try {
        controller::add_child(path.toStdString(), std::nullopt, value.properties);
      } catch (const core::DorvError& refusal) {
        emit message(Message::error(QStringLiteral("%1 is already an Asset.").arg(path), refusal));
        return false;
      }
      return true;
    });
  });
}

DorvFileTree::AssetRequest DorvFileTree::asset_request(const AssetValue& value) const {
  AssetRequest request;
  request.properties = creator_properties_from_settings();
  // The form is laid over the settings' defaults, so a key present in both takes the form's value,
  // even when that is null.
  for (const auto& [key, entry] : value.properties.items()) request.properties[key] = entry;
  const core::Json name = request.properties.value("name", core::Json());
  const core::Json file = request.properties.value("file", core::Json());
  // A missing, null or empty name is taken from the data file. Without a file the name stays as it
  // is, and the caller then refuses the request.
  if ((name.is_null() || name == core::Json("")) && file.is_string())
    request.properties["name"] = controller::default_name_from_file(file.get<std::string>());
  request.move_file = value.move_file;
  request.path_type = value.path_type;
  // A file inside the Asset's folder is stored by its name.
  if (request.move_file.member() != controller::MoveAssetFile::false_)
    request.path_type = controller::PathType::relative;
  request.rename_folder = value.rename_folder;
  return request;
}

// Serves both Asset commands: `add` creates an Asset inside each selected Container, otherwise the
// selected folder itself becomes one. The root is fixed on opening, so the dialog and the later
// write use the same one.
void DorvFileTree::open_asset_dialog(bool add) {
  const QString root_path = root();
  open_dialog(asset_properties_dialog(this, root_path, true), true, this, [this, add, root_path](FormDialog& accepted) {
    AssetRequest request;
    try {
      request = asset_request(accepted.form<DorvAssetProperties>()->assetValue());
    } catch (const std::exception& error) {
      emit message(Message::error(text_of(error), error));
      return;
    }
    // Stops before a folder is touched. The undo scopes below also read `file` as text, so it has
    // to be a string from here on.
    if (!request.properties.value("file", core::Json()).is_string()) {
      emit message(Message::error(QStringLiteral("No Asset made: choose its data file.")));
      return;
    }
    const std::string root = root_path.toStdString();
    for_each_path(
        add ? QStringLiteral("Add an Asset to %1") : QStringLiteral("Make %1 an Asset"), add,
        [&](const QString& path) {
          const std::string folder = path.toStdString();
          // Only a folder that is to become a resource itself must be free; when adding, the
          // selected folder is the existing parent.
          if (!add) {
            try {
              controller::is_available_resource_path(folder);
            } catch (const core::DorvError& refusal) {
              emit message(Message::error(text_of(refusal), refusal));
              return false;
            }
          }
          try {
            if (add) {
              controller::add_asset(folder, std::nullopt, request.properties, request.move_file, request.path_type,
                                    root);
            } else {
              controller::to_asset(folder, request.properties, request.move_file, request.path_type, root,
                                   request.rename_folder);
            }
          } catch (const core::DorvError& refusal) {
            // Only a Container in place gets the plain words; any other refusal says its own reason.
            const bool container = !add && controller::resource_type(folder) == controller::Resource::container;
            emit message(Message::error(
                container ? QStringLiteral("%1 is already a Container.").arg(relative_to_root(path)) : text_of(refusal),
                refusal));
            return false;
          }
          return true;
        },
        QString::fromStdString(request.properties.value("file", std::string())));
  });
}

void DorvFileTree::make_asset() { open_asset_dialog(false); }

void DorvFileTree::add_assets() { open_asset_dialog(true); }

void DorvFileTree::open_scripts_dialog(bool add) {
  const QString root_path = root();
  auto dialog = scripts_dialog(this, root_path);
  // Typed relative paths are checked against every folder they will serve.
  dialog->form<DorvScripts>()->setBaseFolders(selected_paths());
  // Not modal, so the tree stays usable beside it. The scripts go to the folders selected on
  // acceptance, which can differ from the base folders given above.
  open_dialog(std::move(dialog), false, this, [this, add, root_path](FormDialog& accepted) {
    core::Json scripts;
    try {
      // Read once before the undo record starts; an unreadable value ends the command with a
      // message and no change.
      scripts = accepted.value();
    } catch (const std::exception& error) {
      emit message(Message::error(text_of(error), error));
      return;
    }
    const std::string root = root_path.toStdString();
    for_each_path(add ? QStringLiteral("Add scripts to %1") : QStringLiteral("Set the scripts of %1"), false,
                  [&](const QString& path) {
                    // Nothing is caught here: a refusal reaches the catch in `for_each_path`,
                    // which reports it and goes on with the next folder.
                    if (add) {
                      controller::add_scripts(path.toStdString(), scripts, root);
                    } else {
                      controller::set_scripts(path.toStdString(), scripts, root);
                    }
                    return true;
                  });
  });
}

// With no row selected the single path is the root, so the note goes to the top folder.
void DorvFileTree::new_note() {
  const QStringList paths = selected_paths();
  if (paths.size() != 1) return;
  // The callback gets the note's path. Listeners hear of the change first, and the new note is
  // selected after they have reacted.
  open_new_note(this, paths.front(), [this](const QString& note) {
    emit projectChanged();
    selectPath(note);
  });
}

void DorvFileTree::rename_note() {
  const QStringList paths = selected_paths();
  if (paths.size() != 1) return;
  open_rename_note(this, paths.front(), [this](const QString& note) {
    // The note now has another path, so the selection is moved to it once the change has been
    // announced.
    emit projectChanged();
    selectPath(note);
  });
}

void DorvFileTree::delete_note() {
  // Notes are not resources: each is recorded with its resource's notes.
  bool changed = false;
  // The list is taken before the first deletion, so rows vanishing from the model do not disturb
  // the loop. Each note gets its own undo step, where `for_each_path` would record one for all.
  for (const QString& path : selected_paths()) {
    try {
      recorded(QStringLiteral("Delete note %1").arg(QFileInfo(path).fileName()), note_scopes(path.toStdString()),
               [&] { controller::delete_note(path.toStdString()); });
      // Reached only when the deletion did not throw, so a run in which each one failed sends no
      // `projectChanged`.
      changed = true;
    } catch (const std::exception& error) {
      emit message(Message::error(text_of(error), error));
    }
  }
  updateCommands();
  if (changed) emit projectChanged();
}

void DorvFileTree::set_scripts() { open_scripts_dialog(false); }

void DorvFileTree::add_scripts() { open_scripts_dialog(true); }

}  // namespace dorv::desktop
