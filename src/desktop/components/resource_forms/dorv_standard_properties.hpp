#pragma once
// The properties every Container and Asset has: name, type, description,
// tags and metadata, plus whether saving renames the folder.
#include <QString>
#include <QStringList>

#include "core/json.hpp"
#include "desktop/forms/validated.hpp"
#include "desktop/lib/form_values.hpp"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTextEdit;
class QVBoxLayout;

namespace dorv::desktop {

class MetadataWidget;

class DorvStandardProperties : public ValidatedFormWidget {
  Q_OBJECT

 public:
  explicit DorvStandardProperties(QWidget* parent = nullptr);

  // {"properties": {name, type, description, tags, metadata},
  //  "rename_folder": false or the folder-name member name}. Throws the
  // metadata editor's core::Error, which names the entry, when a value there
  // is no value.
  core::Json value() const override;
  // The same, typed.
  PropertiesValue propertiesValue() const;
  // Takes a resource's properties as the parser gives them; keys that are
  // missing leave their control as it is, others are ignored. Throws
  // core::TypeError when the metadata is not an object.
  void setValue(const core::Json& value) override;

  // The tags field's text split at commas, each piece trimmed; blank gives none.
  static QStringList readTags(const QString& text);
  // A stored tags value as the field shows it: a list joined by ", ", a text as it is.
  static QString tagsText(const core::Json& tags);

  QLineEdit* nameField() const { return name_; }
  QCheckBox* renameBox() const { return rename_; }
  QLineEdit* typeField() const { return type_; }
  QTextEdit* descriptionBox() const { return description_; }
  QLineEdit* tagsField() const { return tags_; }
  MetadataWidget* metadataWidget() const { return metadata_; }

 protected:
  // The form's layout, for derived forms that add sections below.
  QVBoxLayout* mainLayout() const { return layout_; }
  core::Json readProperties() const;

 private:
  QVBoxLayout* layout_ = nullptr;
  QLineEdit* name_ = nullptr;
  QCheckBox* rename_ = nullptr;
  QLineEdit* type_ = nullptr;
  QTextEdit* description_ = nullptr;
  QLineEdit* tags_ = nullptr;
  MetadataWidget* metadata_ = nullptr;
};

}  // namespace dorv::desktop
