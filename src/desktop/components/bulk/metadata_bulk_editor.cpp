/*
 * Turns two metadata editors and a line of names into one JSON value, and fills them from such a
 * value. The base class supplies a Set frame and an Edit frame and tells which mode is current;
 * the constructor lays the fields out in these frames. value() reads just the current mode's
 * fields and writes null for the other mode's keys, so a reader can tell "not used" from "empty".
 */
#include "desktop/components/bulk/metadata_bulk_editor.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

using core::Json;

namespace {

QLabel* section_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  setCssClass(label, QStringLiteral("lbl-field"));
  return label;
}

MetadataWidget* metadata_editor() {
  auto* editor = new MetadataWidget;
  // Rows keep their height; the dialog scrolls the form instead.
  editor->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return editor;
}

}  // namespace

MetadataBulkEditor::MetadataBulkEditor(QWidget* parent) : BulkEditFormWidget(EditModes::edit, parent) {
  set_ = metadata_editor();
  auto* set_layout = new QVBoxLayout(setFrame());
  set_layout->addWidget(set_);
  set_layout->addStretch(1);

  edit_ = metadata_editor();
  remove_ = new QLineEdit;
  auto* help = new QLabel(QStringLiteral("Comma separated list of names to remove."));
  auto* edit_layout = new QVBoxLayout(editFrame());
  edit_layout->addWidget(section_label(QStringLiteral("Edit")));
  edit_layout->addWidget(edit_);
  edit_layout->addWidget(section_label(QStringLiteral("Remove")));
  edit_layout->addWidget(remove_);
  edit_layout->addWidget(help);
  // Spare height goes below the form, not between the rows and Remove.
  edit_layout->addStretch(1);

  // The control names are the same as the keys under "properties" in value().
  addCtrl(QStringLiteral("set"), set_);
  addCtrl(QStringLiteral("add"), edit_);
  addCtrl(QStringLiteral("remove"), remove_);
}

// For example " a, ,b," splits into " a", " ", "b" and "", which gives ["a", "b"]. An empty text
// gives an empty array, not null.
Json MetadataBulkEditor::readNames(const QString& text) {
  Json names = Json::array();
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString name = piece.trimmed();
    if (!name.isEmpty()) names.push_back(name.toStdString());
  }
  return names;
}

Json MetadataBulkEditor::value() const {
  Json properties = Json::object();
  const bool set = editMode() == EditModes::set;
  // Json() is null. The other mode's editor is not read at all, so an entry it cannot read does
  // not stop a submit in this mode.
  properties["set"] = set ? set_->value() : Json();
  properties["add"] = set ? Json() : edit_->value();
  properties["remove"] = set ? Json() : readNames(remove_->text());
  Json value = Json::object();
  value["properties"] = std::move(properties);
  value["edit_mode"] = edit_mode_value(editMode()).toStdString();
  return value;
}

void MetadataBulkEditor::setValue(const Json& value) {
  // Refused before a field is touched, so a wrong value leaves the form as it was. Keys that are
  // absent leave their fields alone, and the current mode is not changed from here.
  if (!value.is_object()) throw core::TypeError("Bulk metadata must be a JSON object.");
  if (value.contains("set")) set_->setValue(value["set"]);
  if (value.contains("add")) edit_->setValue(value["add"]);
  if (value.contains("remove")) {
    const Json& names = value["remove"];
    if (names.is_array()) {
      QStringList pieces;
      for (const Json& name : names) {
        // An entry that is not a string is shown as its JSON text, so 5 becomes "5".
        pieces << (name.is_string() ? QString::fromStdString(name.get<std::string>())
                                    : QString::fromStdString(name.dump()));
      }
      remove_->setText(pieces.join(QStringLiteral(", ")));
    } else {
      // A plain text is shown unchanged; null or another type empties the field.
      remove_->setText(names.is_string() ? QString::fromStdString(names.get<std::string>()) : QString());
    }
  }
}

}  // namespace dorv::desktop
