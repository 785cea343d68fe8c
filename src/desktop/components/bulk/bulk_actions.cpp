#include "desktop/components/bulk/bulk_actions.hpp"

#include <QWidget>
#include <memory>

#include "desktop/components/bulk/asset_file_bulk_editor_dialog.hpp"
#include "desktop/components/bulk/asset_properties_bulk_editor_dialog.hpp"
#include "desktop/components/bulk/container_properties_bulk_editor_dialog.hpp"
#include "desktop/components/bulk/metadata_bulk_editor_dialog.hpp"
#include "desktop/components/bulk/properties_bulk_editor_dialog.hpp"
#include "desktop/components/bulk/scripts_bulk_editor_dialog.hpp"
#include "desktop/components/bulk/tags_bulk_editor_dialog.hpp"
#include "desktop/components/resource_forms/asset_properties_dialog.hpp"
#include "desktop/lib/bulk_edits.hpp"

namespace dorv::desktop {

using controller::Resource;

namespace {

std::optional<QString> optional_root(const QString& root) {
  return root.isEmpty() ? std::nullopt : std::optional<QString>(root);
}

}  // namespace

BulkActions::BulkActions(QWidget* owner, View view) : QObject(owner), owner_(owner), view_(std::move(view)) {}

template <class Dialog, class Apply>
Dialog* BulkActions::open(Dialog* dialog, std::optional<Resource> kind, Apply apply) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A window of its own, beside the view, not a modal one.
  dialog->setWindowModality(Qt::NonModal);
  connect(dialog, &QDialog::accepted, this, [this, dialog, kind, apply] {
    const Reporter reporter = [this](const Message& message) { report(message); };
    try {
      apply(view_.get_selected(kind), dialog->value(), view_.root(), reporter);
    } catch (const std::exception& error) {
      // The actions catch per resource; this is a dialog value they could not read.
      report(Message::error(QString::fromUtf8(error.what()), error));
    }
    view_.reinitialize_tree();
  });
  dialog->show();
  return dialog;
}

PropertiesBulkEditorDialog* BulkActions::bulk_edit_properties() {
  const auto kind = view_.selected_class();
  PropertiesBulkEditorDialog* dialog = nullptr;
  if (kind == Resource::container) {
    dialog = new ContainerPropertiesBulkEditorDialog(owner_);
  } else if (kind == Resource::asset) {
    dialog = new AssetPropertiesBulkEditorDialog(owner_);
  } else {
    // Containers and Assets together share name, type and description.
    dialog = new PropertiesBulkEditorDialog(owner_);
  }
  return open(dialog, std::nullopt, apply_bulk_properties);
}

TagsBulkEditorDialog* BulkActions::bulk_edit_tags() {
  return open(new TagsBulkEditorDialog(owner_), std::nullopt, apply_bulk_tags);
}

MetadataBulkEditorDialog* BulkActions::bulk_edit_metadata() {
  const Reporter reporter = [this](const Message& message) { report(message); };
  const auto common = common_metadata(view_.get_selected(std::nullopt), view_.root(), reporter);
  if (!common) return nullptr;
  auto dialog = std::make_unique<MetadataBulkEditorDialog>(owner_);
  try {
    dialog->setValue(core::Json{{"add", *common}});
  } catch (const std::exception& error) {
    report(Message::error(QString::fromUtf8(error.what()), error));
    return nullptr;
  }
  return open(dialog.release(), std::nullopt, apply_bulk_metadata);
}

ScriptsBulkEditorDialog* BulkActions::bulk_edit_scripts() {
  const Reporter reporter = [this](const Message& message) { report(message); };
  const QString root = view_.root();
  const auto common = common_scripts(view_.get_selected(Resource::container), root, reporter);
  if (!common) return nullptr;
  auto dialog = std::make_unique<ScriptsBulkEditorDialog>(owner_, optional_root(root));
  try {
    dialog->setValue(core::Json{{"add", *common}});
  } catch (const std::exception& error) {
    report(Message::error(QString::fromUtf8(error.what()), error));
    return nullptr;
  }
  return open(dialog.release(), Resource::container, apply_bulk_scripts);
}

AssetPropertiesDialog* BulkActions::bulk_add_asset() {
  return open(new AssetPropertiesDialog(owner_, optional_root(view_.root()), /*offer_move=*/false), Resource::container,
              apply_bulk_add_asset);
}

AssetFileBulkEditorDialog* BulkActions::bulk_edit_asset_file() {
  return open(new AssetFileBulkEditorDialog(owner_, optional_root(view_.root())), Resource::asset,
              apply_bulk_asset_file);
}

}  // namespace dorv::desktop
