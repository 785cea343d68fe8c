/*
 * Turns a bulk edit of the selected resources into one undoable change, with a dialog in between.
 * An action builds its dialog, for metadata and scripts filled first with what the selection has
 * in common, and hands it to `open`, which shows it without blocking. On acceptance `open` asks
 * the view for the ids and the root, runs the action's apply step and reloads the tree. The apply
 * step reads the form and does its writing inside `recorded`, so one undo takes back the edit of
 * all the resources. Problems travel through the reporter to the `message` signal instead of
 * leaving the slot as exceptions.
 */
#include "desktop/components/bulk/bulk_actions.hpp"

#include <QWidget>
#include <memory>

#include "desktop/components/bulk/asset_file_bulk_editor.hpp"
#include "desktop/components/bulk/bulk_editor_dialogs.hpp"
#include "desktop/components/bulk/metadata_bulk_editor.hpp"
#include "desktop/components/bulk/properties_bulk_editor.hpp"
#include "desktop/components/bulk/scripts_bulk_editor.hpp"
#include "desktop/components/bulk/tags_bulk_editor.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/resource_dialogs.hpp"
#include "desktop/components/resource_forms/stored_paths_prompt.hpp"
#include "desktop/components/resource_forms/tree_change_prompt.hpp"
#include "desktop/lib/bulk_edits.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/undo_session.hpp"

namespace dorv::desktop {

using controller::Resource;

namespace {

// An empty root becomes an absent one, so a dialog is told that there is no root instead of
// getting an empty path.
std::optional<QString> optional_root(const QString& root) {
  return root.isEmpty() ? std::nullopt : std::optional<QString>(root);
}

// Builds an undo label with the right noun: n = 1 gives "Edit the tags of 1 resource", n = 3 gives
// "Edit the tags of 3 resources", and 0 takes the plural.
QString counted(const char* what, std::size_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(what)).arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// One undo step for the whole bulk edit.
template <class F>
void recorded_bulk(const QString& label, const std::vector<QString>& ids, F&& apply) {
  recorded(label, bulk_scopes(ids), std::forward<F>(apply));
}

}  // namespace

BulkActions::BulkActions(QWidget* owner, View view) : QObject(owner), owner_(owner), view_(std::move(view)) {}

template <class Form, class Apply>
FormDialog* BulkActions::open(std::unique_ptr<FormDialog> owned, std::optional<Resource> kind, Apply apply) {
  // From here Qt owns the dialog: closing it deletes it, so the returned pointer must not be kept
  // beyond that.
  FormDialog* dialog = owned.release();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A window of its own, beside the view, not a modal one.
  dialog->setWindowModality(Qt::NonModal);
  // With `this` as context, the connection ends with the BulkActions object, so the captured
  // `this` is not used after its destruction.
  connect(dialog, &QDialog::accepted, this, [this, dialog, kind, apply] {
    const Reporter reporter = [this](const Message& message) { report(message); };
    try {
      // The ids are asked for now because the user can change the selection while the window is
      // open.
      apply(view_.get_selected(kind), *dialog->form<Form>(), view_.root(), reporter);
    } catch (const std::exception& error) {
      // The actions catch per resource; this is a dialog value they could not read.
      report(Message::error(error_text(error), error));
    }
    // Outside the try on purpose: the tree is reloaded after a failure too, since some resources
    // may already have been written, and also after a cancelled edit.
    view_.reinitialize_tree();
  });
  dialog->show();
  return dialog;
}

FormDialog* BulkActions::bulk_edit_properties() {
  // Containers and Assets together share name, type and description.
  return open<PropertiesBulkEditor>(
      properties_bulk_dialog(view_.selected_class(), owner_), std::nullopt,
      [this](const auto& ids, const PropertiesBulkEditor& form, const QString& root, const Reporter& report) {
        const PropertiesValue value = form.propertiesValue();
        // Counts the resources the values would really alter; with none, the edit ends before any
        // question is asked or undo step recorded.
        const std::size_t changing = bulk_properties_changing(ids, value);
        if (changing == 0) {
          report(Message::info(QStringLiteral("Nothing to save: the selected resources hold these values.")));
          return;
        }
        if (!confirm_change(owner_, QStringLiteral("Edit properties"), bulk_question(changing, ids.size()),
                            QStringLiteral("Change"))) {
          report(Message::info(QStringLiteral("Nothing saved: the edit was cancelled.")));
          return;
        }
        // Both questions come before `recorded`, so a refusal at either leaves nothing written and
        // no empty step in the undo history.
        std::vector<PendingRename> renames;
        for (auto& [folder, target] : bulk_property_renames(ids, value)) renames.push_back({folder, target});
        // Renames that would break stored paths go ahead only with them.
        if (!confirm_stored_path_updates(owner_, renames)) {
          report(Message::info(QStringLiteral("Nothing saved: the rename was cancelled.")));
          return;
        }
        // The scopes depend on the renames: the flag is set only when at least one folder will get
        // a new name. Stored paths can be updated without asking again, since the check above has
        // returned true.
        recorded(counted("Edit the properties of", ids.size(), "resource", "resources"),
                 bulk_scopes(ids, !renames.empty(), root),
                 [&] { apply_bulk_properties(ids, value, root, report, /*update_stored_paths=*/true); });
      });
}

FormDialog* BulkActions::bulk_edit_tags() {
  return open<TagsBulkEditor>(
      tags_bulk_dialog(owner_), std::nullopt,
      [](const auto& ids, const TagsBulkEditor& form, const QString& root, const Reporter& report) {
        recorded_bulk(counted("Edit the tags of", ids.size(), "resource", "resources"), ids,
                      [&] { apply_bulk_tags(ids, form.value(), root, report); });
      });
}

FormDialog* BulkActions::bulk_edit_metadata() {
  const Reporter reporter = [this](const Message& message) { report(message); };
  // Read from the selection as it is on opening, only to fill the form; the ids edited are read
  // again on acceptance.
  const auto common = common_metadata(view_.get_selected(std::nullopt), view_.root(), reporter);
  if (!common) return nullptr;
  auto dialog = metadata_bulk_dialog(owner_);
  // The dialog is still held by the unique_ptr here, so the early return destroys it unseen.
  try {
    dialog->setValue(core::Json{{"add", *common}});
  } catch (const std::exception& error) {
    report(Message::error(error_text(error), error));
    return nullptr;
  }
  return open<MetadataBulkEditor>(
      std::move(dialog), std::nullopt,
      [](const auto& ids, const MetadataBulkEditor& form, const QString& root, const Reporter& report) {
        recorded_bulk(counted("Edit the metadata of", ids.size(), "resource", "resources"), ids,
                      [&] { apply_bulk_metadata(ids, form.value(), root, report); });
      });
}

FormDialog* BulkActions::bulk_edit_scripts() {
  const Reporter reporter = [this](const Message& message) { report(message); };
  const QString root = view_.root();
  // Only the Containers of the selection count, here and on acceptance, even when Assets are
  // selected with them.
  const auto common = common_scripts(view_.get_selected(Resource::container), root, reporter);
  if (!common) return nullptr;
  auto dialog = scripts_bulk_dialog(owner_, optional_root(root));
  try {
    dialog->setValue(core::Json{{"add", *common}});
  } catch (const std::exception& error) {
    report(Message::error(error_text(error), error));
    return nullptr;
  }
  return open<ScriptsBulkEditor>(
      std::move(dialog), Resource::container,
      [](const auto& ids, const ScriptsBulkEditor& form, const QString& root, const Reporter& report) {
        recorded_bulk(counted("Edit the scripts of", ids.size(), "Container", "Containers"), ids,
                      [&] { apply_bulk_scripts(ids, form.value(), root, report); });
      });
}

FormDialog* BulkActions::bulk_add_asset() {
  return open<DorvAssetProperties>(
      asset_properties_dialog(owner_, optional_root(view_.root()), /*offer_move=*/false), Resource::container,
      [](const auto& ids, const DorvAssetProperties& form, const QString& root, const Reporter& report) {
        // Read before `recorded` starts, so a form value that throws leaves no undo step; `open`
        // reports it.
        const AssetValue value = form.assetValue();
        recorded(counted("Add an Asset to", ids.size(), "Container", "Containers"), bulk_scopes(ids),
                 [&] { apply_bulk_add_asset(ids, value, root, report); });
      });
}

FormDialog* BulkActions::bulk_edit_asset_file() {
  return open<AssetFileBulkEditor>(
      asset_file_bulk_dialog(owner_, optional_root(view_.root())), Resource::asset,
      [](const auto& ids, const AssetFileBulkEditor& form, const QString& root, const Reporter& report) {
        // Throws when no file was chosen. This happens before the undo step begins, and `open`
        // turns it into an error message, so the Assets keep their files.
        const auto value = form.fileValue();
        recorded_bulk(counted("Set the file of", ids.size(), "Asset", "Assets"), ids,
                      [&] { apply_bulk_asset_file(ids, value, root, report); });
      });
}

}  // namespace dorv::desktop
