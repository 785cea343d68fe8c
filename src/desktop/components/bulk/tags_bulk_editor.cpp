/*
 * Converts between comma-separated text fields and JSON lists of tags. One field in the Set frame
 * holds a full replacement, and two in the Edit frame hold additions and removals. readTags()
 * turns text into a list and tags_text() turns a list into text, with the same trimming and
 * dropping of empty pieces, while value() and setValue() apply them to the fields.
 */
#include "desktop/components/bulk/tags_bulk_editor.hpp"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/errors.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

using core::Json;

namespace {

QLabel* field_label(const QString& text) {
  auto* label = new QLabel(text);
  setCssClass(label, QStringLiteral("lbl-field"));
  return label;
}

// Null shows as nothing, a string as itself without JSON quotes, and other types as their JSON
// text.
QString shown_text(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

// Tags as the field shows them: cleaned like a read, joined by ", ".
QString tags_text(const Json& tags) {
  // A value that is not a list is shown untouched; it is split and cleaned when the field is read.
  if (!tags.is_array()) return shown_text(tags);
  QStringList pieces;
  for (const Json& tag : tags) {
    // For example [" a ", "", 5, null] becomes "a, 5": the blanks are trimmed, and the empty
    // string and the null are dropped.
    const QString text = shown_text(tag).trimmed();
    if (!text.isEmpty()) pieces << text;
  }
  return pieces.join(QStringLiteral(", "));
}

}  // namespace

TagsBulkEditor::TagsBulkEditor(QWidget* parent) : BulkEditFormWidget(EditModes::edit, parent) {
  set_ = new QLineEdit;
  add_ = new QLineEdit;
  remove_ = new QLineEdit;
  auto* set_layout = new QFormLayout(setFrame());
  set_layout->addRow(field_label(QStringLiteral("Tags")), set_);
  auto* edit_layout = new QFormLayout(editFrame());
  edit_layout->addRow(field_label(QStringLiteral("Add")), add_);
  edit_layout->addRow(field_label(QStringLiteral("Remove")), remove_);
  addCtrl(QStringLiteral("set"), set_);
  addCtrl(QStringLiteral("add"), add_);
  addCtrl(QStringLiteral("remove"), remove_);
}

// "x, y,,x" gives ["x", "y", "x"]. An empty field gives an empty array, so in Set mode it stands
// for a replacement by no tags, which differs from null.
Json TagsBulkEditor::readTags(const QString& text) {
  Json tags = Json::array();
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString tag = piece.trimmed();
    if (!tag.isEmpty()) tags.push_back(tag.toStdString());
  }
  return tags;
}

Json TagsBulkEditor::value() const {
  Json properties = Json::object();
  const bool set = editMode() == EditModes::set;
  // The mode decides which fields count: text left in the other frame is ignored and its keys are
  // null.
  properties["set"] = set ? readTags(set_->text()) : Json();
  properties["add"] = set ? Json() : readTags(add_->text());
  properties["remove"] = set ? Json() : readTags(remove_->text());
  Json value = Json::object();
  value["properties"] = std::move(properties);
  value["edit_mode"] = edit_mode_value(editMode()).toStdString();
  return value;
}

void TagsBulkEditor::setValue(const Json& value) {
  // Checked first so that a refused value changes no field. A key that is absent leaves its field
  // as it is.
  if (!value.is_object()) throw core::TypeError("Bulk tags must be a JSON object.");
  if (value.contains("set")) set_->setText(tags_text(value["set"]));
  if (value.contains("add")) add_->setText(tags_text(value["add"]));
  if (value.contains("remove")) remove_->setText(tags_text(value["remove"]));
}

}  // namespace dorv::desktop
