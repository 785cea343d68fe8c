#pragma once
// Metadata for many resources: Edit merges entries in and removes names,
// Set replaces the whole metadata.
#include "desktop/forms/bulk_edit_form_widget.hpp"

class QLineEdit;

namespace dorv::desktop {

class MetadataWidget;

class MetadataBulkEditor : public BulkEditFormWidget {
  Q_OBJECT

 public:
  explicit MetadataBulkEditor(QWidget* parent = nullptr);

  // {"properties": {set: map or null, add: map or null, remove: names or
  // null}, "edit_mode"}. Passes on the metadata editors' failures.
  core::Json value() const override;
  // `set` and `add` fill the two metadata editors, `remove` (a list of names
  // or a text) the remove field.
  void setValue(const core::Json& value) override;

  // Split at commas, trimmed, empty pieces dropped.
  static core::Json readNames(const QString& text);

  MetadataWidget* setEditor() const { return set_; }
  MetadataWidget* editEditor() const { return edit_; }
  QLineEdit* removeField() const { return remove_; }

 private:
  MetadataWidget* set_ = nullptr;
  MetadataWidget* edit_ = nullptr;
  QLineEdit* remove_ = nullptr;
};

}  // namespace dorv::desktop
