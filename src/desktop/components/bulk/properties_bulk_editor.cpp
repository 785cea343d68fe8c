/*
 * Builds a small form and translates between its fields and the JSON of a bulk properties edit.
 * Null carries the meaning "leave as it is": reading turns an empty field into null, and filling
 * turns null back into an empty field. The rename choice comes from the check box together with
 * the desktop settings, and `setValue` does not touch it.
 */
#include "desktop/components/bulk/properties_bulk_editor.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include "core/errors.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/desktop_settings.hpp"

namespace dorv::desktop {

using core::Json;

namespace {

class DescriptionBox : public QTextEdit {
 public:
  DescriptionBox() {
    setAcceptRichText(false);
    // Tab goes on to the next field, as in every other field of the form.
    setTabChangesFocus(true);
  }
  QSize sizeHint() const override { return {400, 150}; }
};

QLabel* field_label(const QString& text) {
  auto* label = new QLabel(text);
  setCssClass(label, QStringLiteral("lbl-field"));
  return label;
}

// Null, not "", stands for an empty field; an empty string would be a value to write to the
// resources.
Json text_or_null(const QString& text) { return text.isEmpty() ? Json() : Json(text.toStdString()); }

// Text is shown without its JSON quotes, null as an empty field, and other values as JSON: the
// number 12 becomes "12".
QString shown_text(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

}  // namespace

PropertiesBulkEditor::PropertiesBulkEditor(QWidget* parent) : FormWidget(parent) {
  auto* layout = new QFormLayout(this);
  name_ = new QLineEdit;
  rename_ = new QCheckBox;
  // The box starts as the settings have it; the user's tick then counts for this form only.
  rename_->setChecked(DesktopSettings::load().rename_folder);
  type_ = new QLineEdit;
  description_ = new DescriptionBox;
  layout->addRow(field_label(QStringLiteral("Name")), name_);
  layout->addRow(rename_, field_label(QStringLiteral("Rename folder")));
  layout->addRow(field_label(QStringLiteral("Type")), type_);
  layout->addRow(field_label(QStringLiteral("Description")), description_);
  addCtrl(QStringLiteral("name"), name_);
  addCtrl(QStringLiteral("rename_folder"), rename_);
  addCtrl(QStringLiteral("type"), type_);
  addCtrl(QStringLiteral("description"), description_);
}

PropertiesValue PropertiesBulkEditor::propertiesValue() const {
  Json properties = Json::object();
  // Trimmed first, so a name of three blanks becomes "" and then null, which leaves the names
  // unchanged.
  properties["name"] = text_or_null(name_->text().trimmed());
  properties["type"] = text_or_null(type_->text().trimmed());
  // Blanks are a description too; only an empty box leaves it unchanged.
  properties["description"] = text_or_null(description_->toPlainText());
  // The settings are loaded again here, so a change made since the form was opened affects the
  // rename choice.
  return {std::move(properties), DesktopSettings::load().rename_choice(rename_->isChecked())};
}

Json PropertiesBulkEditor::value() const { return to_json(propertiesValue()); }

void PropertiesBulkEditor::setValue(const Json& value) {
  if (!value.is_object()) throw core::TypeError("Bulk properties must be a JSON object.");
  // A missing key leaves its field as it is, while a key holding null empties it.
  if (value.contains("name")) name_->setText(shown_text(value["name"]));
  if (value.contains("type")) type_->setText(shown_text(value["type"]));
  if (value.contains("description")) description_->setPlainText(shown_text(value["description"]));
}

}  // namespace dorv::desktop
