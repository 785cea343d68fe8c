/*
 * Gathers script associations for either a full replacement or an edit with additions and
 * removals. The lists sit in the Set and Edit frames of the base class, and value() fills in just
 * the keys of the current mode. A row removed from the Edit list raises a form event, which
 * onEditFormEvent() turns into an entry on the Remove list. The filling_ flag mutes that path
 * while setValue() replaces rows.
 */
#include "desktop/components/bulk/scripts_bulk_editor.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/components/selectors/script_files_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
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

}  // namespace

ScriptsBulkEditor::ScriptsBulkEditor(QWidget* parent, std::optional<QString> root_path)
    : BulkEditFormWidget(EditModes::edit, parent) {
  set_ = new ScriptsWidget;
  // Both script lists get the same root path, so switching between Set and Edit does not change
  // the root they work with.
  set_->setRootPath(root_path);
  auto* set_layout = new QVBoxLayout(setFrame());
  set_layout->addWidget(section_label(QStringLiteral("Set")));
  set_layout->addWidget(set_);
  set_layout->addStretch(1);

  edit_ = new ScriptsWidget;
  edit_->setRootPath(root_path);
  remove_ = new ScriptFilesWidget;
  auto* edit_layout = new QVBoxLayout(editFrame());
  edit_layout->addWidget(section_label(QStringLiteral("Edit")));
  edit_layout->addWidget(edit_);
  edit_layout->addWidget(section_label(QStringLiteral("Remove")));
  edit_layout->addWidget(remove_);
  edit_layout->addStretch(1);

  addCtrl(QStringLiteral("set"), set_);
  addCtrl(QStringLiteral("add"), edit_);
  addCtrl(QStringLiteral("remove"), remove_);
  // Only the Edit list is connected: removing a row from the Set list just leaves it out of the
  // replacement.
  connect(edit_, &ScriptsWidget::formEvent, this, &ScriptsBulkEditor::onEditFormEvent);
}

void ScriptsBulkEditor::onEditFormEvent(const FormEvent& event) {
  if (filling_ || event.name != QStringLiteral("resource_removed")) return;
  // Events without a type read as an empty string and are ignored, as are rows of other types.
  if (event.data.value("type", std::string()) != "script") return;
  // A missing file reads as null, and a file that is not a string reaches the Remove list as
  // nullopt.
  const Json file = event.data.value("file", Json());
  remove_->addScript(file.is_string() ? std::optional(QString::fromStdString(file.get<std::string>())) : std::nullopt);
}

Json ScriptsBulkEditor::value() const {
  Json properties = Json::object();
  const bool set = editMode() == EditModes::set;
  // Lists of the other mode are neither read nor sent; their keys hold null.
  properties["set"] = set ? set_->value() : Json();
  properties["add"] = set ? Json() : edit_->value();
  properties["remove"] = set ? Json() : remove_->value();
  Json value = Json::object();
  value["properties"] = std::move(properties);
  value["edit_mode"] = edit_mode_value(editMode()).toStdString();
  return value;
}

void ScriptsBulkEditor::setValue(const Json& value) {
  if (!value.is_object()) throw core::TypeError("Bulk scripts must be a JSON object.");
  // Set before the first list is filled, because replacing the Edit rows could otherwise put the
  // old files on the Remove list.
  filling_ = true;
  try {
    if (value.contains("set")) set_->setValue(value["set"]);
    if (value.contains("add")) edit_->setValue(value["add"]);
    if (value.contains("remove")) remove_->setValue(value["remove"]);
  } catch (...) {
    // Cleared before the exception goes on; a flag left set would make later removals by the user
    // go unnoticed.
    filling_ = false;
    throw;
  }
  filling_ = false;
}

}  // namespace dorv::desktop
