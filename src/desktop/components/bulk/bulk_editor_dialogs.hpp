#pragma once
// The dialogs of the bulk editors: each a FormDialog around its editor.
#include <QString>
#include <memory>
#include <optional>

#include "controller/enums.hpp"
#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

// Name, type and description (PropertiesBulkEditor): "Container Properties |
// Bulk Editor" or "Asset Properties | Bulk Editor" for one kind, "Properties |
// Bulk Editor" for a mixed selection (no kind).
std::unique_ptr<FormDialog> properties_bulk_dialog(std::optional<controller::Resource> kind, QWidget* parent = nullptr);

// "Tags | Bulk Editor" (TagsBulkEditor).
std::unique_ptr<FormDialog> tags_bulk_dialog(QWidget* parent = nullptr);

// "Metadata | Bulk Editor" (MetadataBulkEditor).
std::unique_ptr<FormDialog> metadata_bulk_dialog(QWidget* parent = nullptr);

// "Scripts | Bulk Editor" (ScriptsBulkEditor).
std::unique_ptr<FormDialog> scripts_bulk_dialog(QWidget* parent = nullptr,
                                                const std::optional<QString>& root = std::nullopt);

// "Asset File | Bulk Editor" (AssetFileBulkEditor).
std::unique_ptr<FormDialog> asset_file_bulk_dialog(QWidget* parent = nullptr,
                                                   const std::optional<QString>& root = std::nullopt);

}  // namespace dorv::desktop
