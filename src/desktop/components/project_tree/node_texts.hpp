#pragma once
// What a Container node shows of its Container, as plain text and data, so
// the rules can be checked without widgets.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "controller/enums.hpp"
#include "controller/parser/container.hpp"
#include "core/json.hpp"

namespace dorv::desktop {

// Shown wherever a field or list is empty.
inline const QString empty_text = QStringLiteral("(none)");

// A stored value as text: a string as it is, null as nothing, anything else as JSON.
QString json_text(const core::Json& value);

// The name, or the folder's base name when the name is empty.
QString display_name(const controller::Container& container);
QString type_text(const controller::Container& container);
// The tags joined with ", ".
QString tags_text(const controller::Container& container);
// Longer than 75 characters: the first 72 and "...".
QString description_text(const controller::Container& container);

// The page of the preview stack for a preview choice: none 0, type 1, ...
// notes 7.
int stacked_preview_index(std::optional<controller::ContainerFields> preview);

// One row of the metadata preview. `level` counts the generations up to the
// ancestor whose value is shown (parent 1); 0 for the Container's own.
struct MetadataRow {
  std::string key;
  core::Json value;
  int level = 0;
};

// The Container's own metadata; with `inherited`, first the ancestors'
// entries (top-most first, nearer ones overriding), then the own ones.
std::vector<MetadataRow> shown_metadata(const controller::Container& container, bool inherited);

// "{key}:", with "*" after an inherited key.
QString metadata_key_text(const MetadataRow& row);
// "Inherited from {level} level(s) up."; empty for an own entry.
QString metadata_tooltip(const MetadataRow& row);

// An Asset's name, or its file's base name when the name is empty.
QString asset_display_name(const controller::Asset& asset);

// Script associations as the Scripts page lists them: by priority (0 when
// absent), then by the script's base name in lower case.
std::vector<core::Json> sorted_scripts(const core::Json& associations);
// "({priority})", 0 when absent.
QString priority_text(const core::Json& association);
// Absent `autorun` counts as true.
bool runs_automatically(const core::Json& association);

}  // namespace dorv::desktop
