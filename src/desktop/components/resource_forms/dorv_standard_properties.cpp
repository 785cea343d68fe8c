#include "desktop/components/resource_forms/dorv_standard_properties.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/desktop_settings.hpp"

namespace dorv::desktop {

namespace {

// A description box that asks for room for a few lines of text.
class DescriptionBox : public QTextEdit {
 public:
  DescriptionBox() {
    setAcceptRichText(false);
    // Tab goes on to the next field, as in every other field of the form.
    setTabChangesFocus(true);
    // Squeezed by many metadata rows, it still shows a few lines.
    setMinimumHeight(100);
  }
  QSize sizeHint() const override { return {400, 150}; }
};

QLabel* field_label(const QString& text) {
  auto* label = new QLabel(text);
  setCssClass(label, QStringLiteral("lbl-field"));
  return label;
}

// Stored values are not checked by the parser: show a text as it is, null as
// nothing, anything else as its JSON text.
QString shown_text(const core::Json& value) {
  // A text is shown without JSON quotes, while 42 or true appears as dump() writes it.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

}  // namespace

DorvStandardProperties::DorvStandardProperties(QWidget* parent) : ValidatedFormWidget(true, parent) {
  layout_ = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  name_ = new QLineEdit;
  rename_ = new QCheckBox;
  // The box starts from the saved setting; setValue() does not touch it.
  rename_->setChecked(DesktopSettings::load().rename_folder);
  type_ = new QLineEdit;
  description_ = new DescriptionBox;
  tags_ = new QLineEdit;
  fields->addRow(field_label(QStringLiteral("Name")), name_);
  // The box sits in the label column and its caption in the field column, the reverse of the other
  // rows.
  fields->addRow(rename_, field_label(QStringLiteral("Rename folder")));
  fields->addRow(field_label(QStringLiteral("Type")), type_);
  fields->addRow(field_label(QStringLiteral("Description")), description_);
  fields->addRow(field_label(QStringLiteral("Tags")), tags_);
  layout_->addLayout(fields);
  layout_->addSpacing(10);
  auto* title = new QLabel(QStringLiteral("Metadata"));
  title->setAlignment(Qt::AlignCenter);
  setCssClass(title, QStringLiteral("section-title"));
  layout_->addWidget(title);
  metadata_ = new MetadataWidget;
  // Rows keep their height; a dialog scrolls the form instead of squashing them.
  metadata_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  layout_->addWidget(metadata_);

  addCtrl(QStringLiteral("name"), name_);
  addCtrl(QStringLiteral("rename_folder"), rename_);
  addCtrl(QStringLiteral("type"), type_);
  addCtrl(QStringLiteral("description"), description_);
  addCtrl(QStringLiteral("tags"), tags_);
  addCtrl(QStringLiteral("metadata"), metadata_);
}

QStringList DorvStandardProperties::readTags(const QString& text) {
  const QString trimmed = text.trimmed();
  // Splitting an empty text would give one empty piece, so a blank field has to return early to
  // mean no tags.
  if (trimmed.isEmpty()) return {};
  QStringList tags;
  // Empty pieces stay: the controller drops duplicates when it saves.
  for (const QString& piece : trimmed.split(QLatin1Char(','))) tags << piece.trimmed();
  return tags;
}

// A list such as ["x", 3] is shown as "x, 3" and reads back as two texts, since the field holds no
// types.
QString DorvStandardProperties::tagsText(const core::Json& tags) {
  if (!tags.is_array()) return shown_text(tags);
  QStringList pieces;
  for (const auto& tag : tags) pieces << shown_text(tag);
  return pieces.join(QStringLiteral(", "));
}

// Name and type are trimmed, but the description keeps its spaces and line breaks as typed. Throws
// when the metadata editor cannot give a value, so no partial object is returned.
core::Json DorvStandardProperties::readProperties() const {
  core::Json properties = core::Json::object();
  properties["name"] = name_->text().trimmed().toStdString();
  properties["type"] = type_->text().trimmed().toStdString();
  properties["description"] = description_->toPlainText().toStdString();
  core::Json tags = core::Json::array();
  for (const QString& tag : readTags(tags_->text())) tags.push_back(tag.toStdString());
  properties["tags"] = std::move(tags);
  // The program's own errors pass through unchanged. Other standard exceptions become a ValueError
  // with "Metadata: " in front, so the message tells which part of the form it came from.
  try {
    properties["metadata"] = metadata_->value();
  } catch (const core::Error&) {
    throw;  // already names the entry
  } catch (const std::exception& error) {
    throw core::ValueError(std::string("Metadata: ") + error.what());
  }
  return properties;
}

PropertiesValue DorvStandardProperties::propertiesValue() const {
  // The checkbox gives only yes or no; the settings turn it into the value that is stored as the
  // rename choice.
  return {readProperties(), DesktopSettings::load().rename_choice(rename_->isChecked())};
}

core::Json DorvStandardProperties::value() const { return to_json(propertiesValue()); }

void DorvStandardProperties::setValue(const core::Json& value) {
  // Checked before any field is touched, so a value of the wrong kind leaves the form unchanged.
  if (!value.is_object()) throw core::TypeError("Resource properties must be a JSON object.");
  if (value.contains("name")) name_->setText(shown_text(value["name"]));
  if (value.contains("type")) type_->setText(shown_text(value["type"]));
  if (value.contains("description")) description_->setPlainText(shown_text(value["description"]));
  // Goes through tagsText() because the stored value may be a list or a plain text.
  if (value.contains("tags")) tags_->setText(tagsText(value["tags"]));
  // Metadata comes last; if the editor throws, the fields above already show their new values.
  if (value.contains("metadata")) metadata_->setValue(value["metadata"]);
}

}  // namespace dorv::desktop
