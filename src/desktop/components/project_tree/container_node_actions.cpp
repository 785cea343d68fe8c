// What a Container node does to the project: each action goes through the
// controller, reports its outcome as a node event and never lets a failure
// out into Qt's event loop.
#include <QMouseEvent>
#include <QPointer>
#include <QStringDecoder>
#include <filesystem>
#include <system_error>

#include "controller/enum_table.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/file_opener.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/resource_forms/note_actions.hpp"
#include "desktop/components/resource_forms/resource_dialogs.hpp"
#include "desktop/components/resource_forms/stored_paths_prompt.hpp"
#include "desktop/components/resource_forms/tree_change_prompt.hpp"
#include "desktop/lib/creator_properties.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/undo_session.hpp"

namespace dorv::desktop {

namespace {

// The dialogs take an absent root as nullopt, while the node keeps it as an empty string; this
// converts between the two.
std::optional<QString> optional_root(const QString& root) {
  return root.isEmpty() ? std::nullopt : std::optional<QString>(root);
}

// Shows a dialog that deletes itself when closed and runs `on_submit` on
// Submit, before it closes: when that throws, the dialog stays open with what
// was typed and says why.
template <class F>
void open_dialog(std::unique_ptr<FormDialog> owned, ProjectTreeNode* node, F on_submit) {
  // The unique_ptr gives up the dialog here, and from then on Qt owns it: WA_DeleteOnClose deletes
  // it when it closes. Deleting it elsewhere by hand would free it twice.
  FormDialog* dialog = owned.release();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Submit runs long after open_dialog has returned, so the lambda holds its own copy of
  // `on_submit` and a QPointer, which turns null if the node is deleted. Callers must likewise
  // capture by value whatever their Submit needs later.
  dialog->setSubmitAction([node = QPointer<ProjectTreeNode>(node), on_submit](FormDialog& submitted) {
    if (!node) return;
    // The node (and the dialog, its child) stays while Submit runs, even
    // when Submit asks something in a message box of its own.
    ProjectTreeNode::Busy busy(*node);
    // An exception from here passes on to the dialog after Busy is released; that is how Submit
    // says that it failed.
    on_submit(submitted);
  });
  // show() returns at once, so code after an open_dialog call runs before anything has been
  // submitted.
  dialog->show();
}

// A cancelled rename: the dialog stays open with what was typed and says so.
class RenameCancelled : public core::DorvError {
 public:
  // A type of its own lets open_asset tell a cancelled rename from a failed save and send no
  // `error` event for it.
  RenameCancelled() : DorvError("Nothing saved: the rename was cancelled.") {}
};

// Asks before a save whose rename would break stored paths.
void require_rename_agreed(QWidget* parent, const std::string& id, controller::Resource kind, const core::Json& form,
                           const core::Json& filled, const controller::RenameChoice& rename) {
  // Without a rename target nothing is asked and the save goes on. A refusal throws instead of
  // returning false, so the code after the call can't run by mistake and the dialog stays open.
  const auto target = controller::form_rename_target(id, kind, form, filled, rename);
  if (target && !confirm_stored_path_updates(parent, {{id, *target}})) throw RenameCancelled();
}

// A save renames a folder (and so may rewrite stored paths anywhere).
bool renames(const std::string& id, controller::Resource kind, const core::Json& form, const core::Json& filled,
             const controller::RenameChoice& rename) {
  try {
    return controller::form_rename_target(id, kind, form, filled, rename).has_value();
  } catch (const std::exception&) {
    return true;  // the save says what is wrong; compare the whole project meanwhile
  }
}

// The data file a form names, as an absolute path; empty when none.
std::string data_file_of(const core::Json& properties, const std::string& asset, const std::string& root) {
  try {
    // A missing key and a stored null both end up as null here, and fail the is_string test
    // together with other types.
    const auto file = properties.value("file", core::Json(nullptr));
    if (!file.is_string() || file.get<std::string>().empty()) return {};
    return controller::absolute_file_path(file.get<std::string>(), asset, root);
  } catch (const std::exception&) {
    return {};  // the save says what is wrong with it
  }
}

// Picks the name for the label of a recorded change: the form's own name if it is a non-empty
// string, otherwise one made from `id`. A null or "" name thus falls back to the id.
QString label_name(const core::Json& properties, const std::string& id) {
  const auto name = properties.value("name", core::Json(nullptr));
  if (name.is_string() && !name.get<std::string>().empty()) return QString::fromStdString(name.get<std::string>());
  return QString::fromStdString(controller::file_name(id));
}

// Filesystem exceptions derive from std::system_error, so the cast catches them too. Comparing
// with std::errc matches the condition whatever the platform's own error number is. An exception
// of another type counts as not "not found".
bool is_not_found(const std::exception& error) {
  if (const auto* system = dynamic_cast<const std::system_error*>(&error))
    return system->code() == std::errc::no_such_file_or_directory;
  return false;
}

}  // namespace

// After a failure this returns normally, so statements behind a guarded call still run; add_assets
// relies on that to go on with the next file. It handles what derives from std::exception. The
// template is defined in this source file, so code elsewhere can't instantiate it.
template <class F>
void ContainerNode::guarded(F&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    emit_event(NodeEvent::error(id(), error_text(error), error));
  }
}

// A failure of a dialog's Submit: reported as a node event, and thrown on so
// that the dialog stays open with what was typed and says why.
template <class F>
auto ContainerNode::reported(F&& action) {
  // The action's result is handed through, and a void action works as well, as in open_note. The
  // bare `throw` keeps the exception's real type for the dialog, and the caller's later steps,
  // such as the tree_changed event, are skipped.
  try {
    return action();
  } catch (const std::exception& error) {
    emit_event(NodeEvent::error(id(), error_text(error), error));
    throw;
  }
}

// Submit works in two stages that the other dialogs here share: the change itself under
// `reported`, where a failure keeps the dialog open, then the announcement under `guarded`.
void ContainerNode::add_child() {
  guarded([this] {
    open_dialog(container_properties_dialog(this), this, [this](FormDialog& submitted) {
      const std::string child = reported([&] {
        const PropertiesValue value = submitted.form<DorvContainerProperties>()->propertiesValue();
        return recorded(QStringLiteral("Make %1").arg(label_name(value.properties, "")), child_scopes(container_->id()),
                        [&] { return controller::add_child(container_->id(), std::nullopt, value.properties); });
      });
      // The child exists by now. If a failure here reached the dialog, it would stay open and a
      // second Submit would try to make the child again, so guarded turns it into an event.
      guarded([&] { emit_event(NodeEvent::tree_changed(id(), "child_added", {{"child", child}})); });
    });
  });
}

void ContainerNode::open_editor() {
  guarded([this] {
    auto dialog = container_properties_dialog(this);
    // A snapshot from when the dialog opens. Submit uses this same value for the rename question,
    // for `renames` and for the save, so all of them compare the form with what it was filled
    // with, even if the node was reloaded in between.
    const core::Json filled = container_->asdict();
    dialog->setValue(filled);
    open_dialog(std::move(dialog), this, [this, filled](FormDialog& submitted) {
      // Copied before the save, because the event below needs the old id next to the new one.
      const std::string old_id = container_->id();
      const PropertiesValue value = submitted.form<DorvContainerProperties>()->propertiesValue();
      // This stands outside `reported` so that a cancelled rename reaches the dialog without an
      // `error` event.
      require_rename_agreed(&submitted, old_id, controller::Resource::container, value.properties, filled,
                            value.rename_folder);
      const std::string new_id = reported([&] {
        controller::SaveOptions options;
        options.rename_folder = value.rename_folder;
        options.update_stored_paths = true;
        // Has to be known before the save, since it decides how much `recorded` covers: a rename
        // may rewrite paths anywhere in the project.
        const bool whole =
            renames(old_id, controller::Resource::container, value.properties, filled, value.rename_folder);
        return recorded(QStringLiteral("Save %1").arg(label_name(value.properties, old_id)),
                        save_scopes(old_id, whole, root_path_), [&] {
                          // No value from save_form means the id did not change, so new_id equals
                          // old_id and the reload below re-reads the same Container. A different
                          // id makes reload build a new Container object instead.
                          return controller::save_form(old_id, controller::Resource::container, value.properties,
                                                       filled, options)
                              .value_or(old_id);
                        });
      });
      guarded([&] {
        // Sent before the reload, while id() still gives the old id; afterwards the node would
        // report itself under the new one.
        emit_event(NodeEvent::tree_changed(id(), "properties_updated", {{"_id", old_id}, {"new_id", new_id}}));
        reload(QString::fromStdString(new_id), true);
      });
    });
  });
}

void ContainerNode::edit_scripts() {
  guarded([this] {
    const QString root = root_path_;
    auto dialog = scripts_dialog(this, optional_root(root));
    dialog->form<DorvScripts>()->setBaseFolders({QString::fromStdString(container_->id())});
    dialog->setValue(container_->scripts);
    open_dialog(std::move(dialog), this, [this, root](FormDialog& submitted) {
      // The value that was saved is returned from the action, so the event carries exactly that
      // list instead of asking the form again.
      const core::Json scripts = reported([&] {
        core::Json given = submitted.value();
        recorded(QStringLiteral("Set the scripts of %1").arg(shown_name(*container_)), save_scopes(container_->id()),
                 [&] { controller::set_scripts(container_->id(), given, root.toStdString()); });
        return given;
      });
      guarded([&] {
        emit_event(NodeEvent::tree_changed(id(), "scripts_set", {{"scripts", scripts}}));
        reload();
      });
    });
  });
}

// The question is answered before anything starts, so no dialog has to be kept open and one
// guarded call is enough. On a refusal the return leaves just the lambda: nothing is recorded and
// no event is sent.
void ContainerNode::duplicate_tree() {
  guarded([this] {
    if (!confirm_change(this, QStringLiteral("Duplicate Tree"), duplicate_question(*container_),
                        QStringLiteral("Duplicate")))
      return;
    // The scopes come from the parent's folder, not from this Container's own. The result is the
    // duplicate's id, which the event needs, so the event has to come after.
    const std::string duplicate = recorded(QStringLiteral("Duplicate %1").arg(shown_name(*container_)),
                                           child_scopes(controller::parent_path(container_->id())),
                                           [&] { return controller::duplicate_tree(container_->id()); });
    emit_event(
        NodeEvent::tree_changed(id(), "tree_duplicated", {{"original", container_->id()}, {"duplicate", duplicate}}));
  });
}

void ContainerNode::exclude_tree() {
  guarded([this] {
    // Read once, so that the question, the button text and the action agree even if the setting
    // changes while the question is open.
    const bool remove = DesktopSettings::load().delete_on_tree_exclude;
    const std::string excluded = container_->id();
    if (!confirm_change(this, QStringLiteral("Exclude Tree"), exclude_question(*container_, remove),
                        remove ? QStringLiteral("Move to the trash") : QStringLiteral("Exclude")))
      return;
    // Two folders are covered: the excluded one and its parent.
    recorded(QStringLiteral("Exclude %1").arg(shown_name(*container_)),
             {{core::path_from_utf8(excluded), 0}, {core::path_from_utf8(controller::parent_path(excluded)), 0}},
             [&] { controller::exclude_tree(excluded, remove); });
    emit_event(NodeEvent::tree_changed(id(), "tree_excluded", {{"_id", excluded}}));
  });
}

// Has its own guard, so callers that are already guarded, such as asset_clicked and openScript,
// get one `error` event for a failed opening; their outer guard is left with failures in working
// out the path.
void ContainerNode::open_file(const QString& path) {
  guarded([&] { open_path(path); });
}

// With three files of which the second fails, the loop sends one `error` event, `added` ends up
// with the first and third, and a single assets_added event names both. If all fail, or the list
// is empty, no assets_added is sent, but the node is still reloaded.
void ContainerNode::add_assets(const QStringList& files, controller::MoveAssetFile move) {
  core::Json added = core::Json::array();
  for (const QString& file : files) {
    // One file that cannot be added does not keep the others out.
    guarded([&] {
      core::Json properties = core::Json::object();
      properties["name"] = controller::default_name_from_file(file.toStdString());
      properties["file"] = file.toStdString();
      const core::Json creator = creator_properties_from_settings();
      // Copied after name and file, so a key from the settings would replace an equal one set
      // above. In add_asset the order is reversed and the form's entries win.
      for (const auto& [key, value] : creator.items()) properties[key] = value;
      recorded(QStringLiteral("Add %1").arg(label_name(properties, file.toStdString())),
               with_file_folder(child_scopes(container_->id()), file.toStdString()), [&] {
                 controller::add_asset(container_->id(), std::nullopt, properties, move, controller::PathType::relative,
                                       root_path_.toStdString());
               });
      // Reached when the recorded change did not throw, so `added` lists just the files that were
      // taken in.
      added.push_back(file.toStdString());
    });
  }
  if (!added.empty()) emit_event(NodeEvent::tree_changed(id(), "assets_added", {{"assets", added}}));
  guarded([this] { reload(); });
}

void ContainerNode::add_asset() {
  guarded([this] {
    const QString root = root_path_;
    open_dialog(asset_properties_dialog(this, optional_root(root), true), this, [this, root](FormDialog& submitted) {
      const std::string asset = reported([&] {
        const AssetValue value = submitted.form<DorvAssetProperties>()->assetValue();
        core::Json properties = creator_properties_from_settings();
        // The settings are the base and the form goes on top: a key that the form holds replaces
        // the setting, even when its entry is null.
        for (const auto& [key, entry] : value.properties.items()) properties[key] = entry;
        const core::Json file = properties.value("file", core::Json());
        // Thrown inside `reported`, so the user gets the `error` event and the dialog stays open
        // to choose a file.
        if (!file.is_string()) throw core::ValueError("No Asset made: choose its data file.");
        const core::Json name = properties.value("name", core::Json());
        if (name.is_null() || name == core::Json("")) {
          properties["name"] = controller::default_name_from_file(file.get<std::string>());
        }
        // A file brought into the Asset's folder is stored by its name.
        const controller::PathType path_type =
            value.move_file != controller::MoveAssetFile::false_ ? controller::PathType::relative : value.path_type;
        return controller::add_asset(container_->id(), std::nullopt, properties, value.move_file, path_type,
                                     root.toStdString());
      });
      guarded([&] {
        emit_event(NodeEvent::tree_changed(id(), "assets_added", {{"assets", core::Json::array({asset})}}));
        reload();
      });
    });
  });
}

void ContainerNode::new_note() {
  guarded([this] {
    open_new_note(this, id(), [this](const QString& note) {
      guarded([&] {
        // Here the reload comes before the event, so handlers of note_changed meet a node that has
        // already been re-read.
        reload();
        NodeEvent changed{id(), QStringLiteral("note_changed"), core::Json::object(), nullptr};
        changed.data["note"] = note.toStdString();
        emit_event(std::move(changed));
      });
    });
  });
}

void ContainerNode::asset_clicked(QMouseEvent& event, const std::shared_ptr<controller::Asset>& asset) {
  // An exact comparison: Alt together with another modifier is not an opening click and goes on as
  // an asset_clicked event.
  if (event.modifiers() == Qt::AltModifier) {
    guarded([&] {
      const std::string file = asset->file.is_string() ? asset->file.get<std::string>() : std::string();
      open_file(QString::fromStdString(controller::absolute_file_path(file, asset->id(), root_path_.toStdString())));
    });
    return;
  }
  // Qt's event object is valid only while it is being handled, so the node event carries a clone
  // that it shares ownership of.
  NodeEvent clicked{id(), QStringLiteral("asset_clicked"), core::Json::object(),
                    std::shared_ptr<QMouseEvent>(event.clone())};
  clicked.data["asset"] = asset->id();
  emit_event(std::move(clicked));
}

// Does its own catching instead of using `reported`, because a missing data file gets a more
// telling message and a cancelled rename must pass without an event. The lambda's shared_ptr keeps
// the Asset alive even if a reload drops it from the Container while the dialog is open.
void ContainerNode::open_asset(const std::shared_ptr<controller::Asset>& asset) {
  guarded([this, asset] {
    const QString root = root_path_;
    auto dialog = asset_properties_dialog(this, optional_root(root), true);
    dialog->setValue(asset->asdict());
    open_dialog(std::move(dialog), this, [this, asset, root](FormDialog& submitted) {
      // Declared outside the try block so that the handler below can still read which file the
      // form named.
      AssetValue value;
      try {
        value = submitted.form<DorvAssetProperties>()->assetValue();
        require_rename_agreed(&submitted, asset->id(), controller::Resource::asset, value.properties, asset->asdict(),
                              value.rename_folder);
        controller::SaveOptions options;
        options.rename_folder = value.rename_folder;
        options.update_stored_paths = true;
        options.move_file = value.move_file;
        options.path_type = value.path_type;
        options.root = root.toStdString();
        const bool whole =
            renames(asset->id(), controller::Resource::asset, value.properties, asset->asdict(), value.rename_folder);
        recorded(QStringLiteral("Save %1").arg(label_name(value.properties, asset->id())),
                 with_file_folder(save_scopes(asset->id(), whole, root),
                                  data_file_of(value.properties, asset->id(), root.toStdString())),
                 [&] {
                   controller::save_form(asset->id(), controller::Resource::asset, value.properties, asset->asdict(),
                                         options);
                 });
      } catch (const RenameCancelled&) {
        // This handler must stay ahead of the std::exception one, which would otherwise take the
        // cancellation and report it as a failed update.
        throw;
      } catch (const std::exception& error) {
        QString text = QStringLiteral("Asset update failed.");
        // Worked out again as an absolute path, so the message shows where the file was looked for
        // and not the possibly relative text from the form.
        if (is_not_found(error)) {
          try {
            const auto file = value.properties.value("file", core::Json(nullptr));
            const auto absolute = controller::calculate_asset_file_path(
                file.is_string() ? std::optional(file.get<std::string>()) : std::nullopt,
                controller::PathType::absolute, asset->id(), root.toStdString());
            text = QStringLiteral("Asset update failed. Its file \"%1\" does not exist.")
                       .arg(QString::fromStdString(absolute.value_or("")));
          } catch (const std::exception&) {
            // The plain text stands when the file cannot even be named.
          }
        }
        emit_event(NodeEvent::error(id(), text, error));
        // The dialog stays open with what was typed and says why.
        throw;
      }
      guarded([&] {
        emit_event(NodeEvent::tree_changed(id(), "asset_updated", {{"_id", asset->id()}}));
        reload();
      });
    });
  });
}

void ContainerNode::open_note(const controller::Note& note) {
  QString content;
  // Reading has its own try block, since a note that can't be read gets a fixed message and opens
  // no dialog.
  try {
    const std::string bytes = note.content();
    QStringDecoder decode(QStringDecoder::Utf8);
    // The decoder converts when its result is assigned to the QString, so hasError() is meaningful
    // only after this line. Without that check, invalid bytes would show as replacement
    // characters, and a Submit would write those back over the note.
    content = decode(QByteArray::fromStdString(bytes));
    if (decode.hasError()) throw core::ValueError(note.id() + " is not UTF-8 text.");
  } catch (const std::exception& error) {
    emit_event(NodeEvent::error(id(), QStringLiteral("Can not read note's content."), error));
    return;
  }
  guarded([&] {
    auto dialog = note_dialog(this);
    dialog->setValue({{"title", note.title()}, {"created", note.created_text()}, {"content", content.toStdString()}});
    // The dialog outlives this call and `note` is just a reference, so the path is copied for
    // Submit.
    const std::string path = note.id();
    open_dialog(std::move(dialog), this, [this, path](FormDialog& submitted) {
      reported([&] {
        recorded(QStringLiteral("Save note %1").arg(QString::fromStdString(controller::file_name(path))),
                 {{core::path_from_utf8(controller::parent_path(path)), 0}},
                 [&] { controller::save_note(path, submitted.value().value("content", std::string())); });
      });
      guarded([&] {
        NodeEvent changed{id(), QStringLiteral("note_changed"), core::Json::object(), nullptr};
        changed.data["note"] = path;
        emit_event(std::move(changed));
      });
    });
  });
}

void ContainerNode::toggleAutorun(QMouseEvent& event, const QString& script, const QString& root) {
  // Exactly the left button with Ctrl alone; other combinations return without an event or a
  // reload.
  if (event.button() != Qt::LeftButton || event.modifiers() != Qt::ControlModifier) return;
  guarded([&] {
    const std::string folder = container_->id();
    const std::string target = controller::absolute_file_path(script.toStdString(), folder, root.toStdString());
    // Read from the folder again instead of taken from container_->scripts, because the whole list
    // is written back below and a stale copy would undo changes made since.
    core::Json scripts = controller::load_scripts(folder);
    core::Json* found = nullptr;
    // Both sides are compared as absolute paths, since the stored text and the clicked one may be
    // written differently. The loop does not stop at a match, so with duplicates the last one is
    // toggled. `found` points into `scripts`, which must not gain or lose entries while it is in
    // use.
    for (auto& association : scripts) {
      try {
        if (controller::absolute_file_path(association.value("script", std::string()), folder, root.toStdString()) ==
            target)
          found = &association;
      } catch (const std::exception&) {
        // An association that cannot be resolved is not the one clicked.
      }
    }
    // An association without an `autorun` key counts as on, so its first toggle writes false and
    // the next one true.
    if (found == nullptr) {
      emit_event(NodeEvent::error(id(), QStringLiteral("Could not toggle script autorun.")));
    } else {
      (*found)["autorun"] = !found->value("autorun", true);
      recorded(QStringLiteral("Toggle autorun of %1").arg(script), save_scopes(folder),
               [&] { controller::set_scripts(folder, scripts, root.toStdString()); });
      emit_event(NodeEvent::tree_changed(id(), "scripts_set", {{"scripts", scripts}}));
    }
    // Runs in both cases, so after a script was not found the node also shows what the folder
    // holds now.
    reload();
  });
}

void ContainerNode::openScript(QMouseEvent& event, const QString& script, const QString& root) {
  // Ctrl and Alt are tested for exactly, here and in toggleAutorun, so one click can't trigger
  // both.
  if (event.button() != Qt::LeftButton || event.modifiers() != Qt::AltModifier) return;
  guarded([&] {
    open_file(QString::fromStdString(
        controller::absolute_file_path(script.toStdString(), container_->id(), root.toStdString())));
  });
}

}  // namespace dorv::desktop
