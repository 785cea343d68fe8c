/*
 * Turns the JSON fields of Containers, Assets and script associations into the strings and ordered
 * rows that a node shows. Most functions go through json_text and then choose a fallback when the
 * text comes out empty: a name taken from the path, or empty_text. Fields may hold any JSON type,
 * so shapes are checked before they are read. Nothing is cached, and the inputs stay unchanged.
 */
#include "desktop/components/project_tree/node_texts.hpp"

#include <algorithm>
#include <map>

#include "controller/paths.hpp"

namespace dorv::desktop {

namespace {

QString base_name(const std::string& path) {
  // Trailing separators go first, so "src/lib/" is looked up as "src/lib"; the size check keeps a
  // lone "/" intact.
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
  return QString::fromStdString(controller::file_name(trimmed));
}

}  // namespace

// Strings come out without JSON quotes and null as empty text; anything else is dumped as JSON, so
// 3 gives "3".
QString json_text(const core::Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

QString display_name(const controller::Container& container) {
  const QString name = json_text(container.name);
  return name.isEmpty() ? base_name(container.id()) : name;
}

QString type_text(const controller::Container& container) {
  const QString type = json_text(container.type);
  return type.isEmpty() ? empty_text : type;
}

QString tags_text(const controller::Container& container) {
  QStringList tags;
  if (container.tags.is_array()) {
    for (const auto& tag : container.tags) tags << json_text(tag);
  } else if (!container.tags.is_null()) {
    tags << json_text(container.tags);
  }
  return tags.isEmpty() ? empty_text : tags.join(QStringLiteral(", "));
}

QString description_text(const controller::Container& container) {
  const QString description = json_text(container.description);
  if (description.isEmpty()) return empty_text;
  // 75 characters still fit whole; 76 are cut to 72 plus three dots, so the result is at most 75
  // long.
  if (description.size() > 75) return description.left(72) + QStringLiteral("...");
  return description;
}

// Index 0 is kept for no preview, which shifts each field's enum value up by one.
int stacked_preview_index(std::optional<controller::ContainerFields> preview) {
  return preview ? static_cast<int>(*preview) + 1 : 0;
}

// Inherited rows come first, then the Container's own at level 0. A key present in both yields two
// rows.
std::vector<MetadataRow> shown_metadata(const controller::Container& container, bool inherited) {
  std::vector<MetadataRow> rows;
  if (inherited) {
    std::vector<const controller::Container*> ancestors;  // nearest first
    for (auto* up = container.parent(); up != nullptr; up = up->parent()) ancestors.push_back(up);
    std::vector<std::string> order;
    std::map<std::string, MetadataRow> kept;
    // Runs from the farthest ancestor to the nearest, so nearer values overwrite while a key keeps
    // its first position. With a=1, b=2 on the grandparent and a=3 on the parent, the rows are a=3
    // at level 1, then b=2 at level 2.
    for (std::size_t i = ancestors.size(); i-- > 0;) {
      const auto& metadata = ancestors[i]->metadata;
      if (!metadata.is_object()) continue;
      for (const auto& [key, value] : metadata.items()) {
        if (!kept.contains(key)) order.push_back(key);
        kept[key] = MetadataRow{key, value, static_cast<int>(i) + 1};
      }
    }
    for (const auto& key : order) rows.push_back(kept[key]);
  }
  if (container.metadata.is_object()) {
    for (const auto& [key, value] : container.metadata.items()) rows.push_back(MetadataRow{key, value, 0});
  }
  return rows;
}

QString metadata_key_text(const MetadataRow& row) {
  return QString::fromStdString(row.key) + (row.level > 0 ? QStringLiteral("*:") : QStringLiteral(":"));
}

QString metadata_tooltip(const MetadataRow& row) {
  if (row.level == 0) return {};
  return QStringLiteral("Inherited from %1 level%2 up.").arg(row.level).arg(row.level > 1 ? "s" : "");
}

QString asset_display_name(const controller::Asset& asset) {
  const QString name = json_text(asset.name);
  if (!name.isEmpty()) return name;
  return asset.file.is_string() ? base_name(asset.file.get<std::string>()) : QString();
}

namespace {

// A missing or non-numeric priority counts as 0, so negative priorities sort ahead of it.
double priority_of(const core::Json& association) {
  if (!association.is_object()) return 0;
  const auto found = association.find("priority");
  return found != association.end() && found->is_number() ? found->get<double>() : 0;
}

QString script_of(const core::Json& association) {
  if (!association.is_object()) return {};
  return json_text(association.value("script", core::Json("")));
}

}  // namespace

std::vector<core::Json> sorted_scripts(const core::Json& associations) {
  std::vector<core::Json> rows;
  if (associations.is_array()) rows.assign(associations.begin(), associations.end());
  // Lower priority comes first, then the script's file name regardless of case; full ties keep
  // their stored order. Priorities 2, none, 1 end up as none, 1, 2.
  std::stable_sort(rows.begin(), rows.end(), [](const core::Json& a, const core::Json& b) {
    const double pa = priority_of(a);
    const double pb = priority_of(b);
    if (pa != pb) return pa < pb;
    return base_name(script_of(a).toStdString()).toLower() < base_name(script_of(b).toStdString()).toLower();
  });
  return rows;
}

// Shows the stored value as it is, so a priority held as a string appears here though sorting
// treats it as 0.
QString priority_text(const core::Json& association) {
  const auto found = association.is_object() ? association.find("priority") : association.end();
  const QString value = association.is_object() && found != association.end() ? json_text(*found) : QStringLiteral("0");
  return QStringLiteral("(%1)").arg(value);
}

// Without an "autorun" key the answer is yes; once present, only the boolean true counts, not 1 or
// "true".
bool runs_automatically(const core::Json& association) {
  if (!association.is_object()) return true;
  const auto found = association.find("autorun");
  return found == association.end() || (found->is_boolean() && found->get<bool>());
}

}  // namespace dorv::desktop
