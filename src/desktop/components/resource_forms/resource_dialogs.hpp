#pragma once
// The dialogs of one resource: each a FormDialog around its form.
#include <QString>
#include <memory>
#include <optional>

#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

// "Container Properties": creates or edits one Container (DorvContainerProperties).
std::unique_ptr<FormDialog> container_properties_dialog(QWidget* parent = nullptr);

// "Asset Properties": creates or edits one Asset and its data file
// (DorvAssetProperties). Without `offer_move` the data file stays where it is.
std::unique_ptr<FormDialog> asset_properties_dialog(QWidget* parent = nullptr,
                                                    const std::optional<QString>& root = std::nullopt,
                                                    bool offer_move = true);

// "Scripts": a Container's script associations (DorvScripts).
std::unique_ptr<FormDialog> scripts_dialog(QWidget* parent = nullptr,
                                           const std::optional<QString>& root = std::nullopt);

// "Note": shows one note and edits its content (DorvNote).
std::unique_ptr<FormDialog> note_dialog(QWidget* parent = nullptr);

// "New Note": a new note's file name and text (DorvNewNote), the name focused.
std::unique_ptr<FormDialog> new_note_dialog(QWidget* parent = nullptr);

// "Rename Note": a note's new file name (DorvNewNote without its text),
// holding `current`.
std::unique_ptr<FormDialog> rename_note_dialog(const QString& current, QWidget* parent = nullptr);

}  // namespace dorv::desktop
