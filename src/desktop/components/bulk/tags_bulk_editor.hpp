#pragma once
// Tags for many resources: Edit adds and removes tags, Set replaces them all.
#include <QString>

#include "desktop/forms/bulk_edit_form_widget.hpp"

class QLineEdit;

namespace dorv::desktop {

class TagsBulkEditor : public BulkEditFormWidget {
  Q_OBJECT

 public:
  explicit TagsBulkEditor(QWidget* parent = nullptr);

  // {"properties": {set, add, remove}, "edit_mode": "edit" | "set"}: the
  // current mode's lists, the others null.
  core::Json value() const override;
  // `set`, `add`, `remove`: a text shown as it is, or a list of tags joined by ", ".
  void setValue(const core::Json& value) override;

  // Split at commas, trimmed, empty pieces dropped; order and repeats kept.
  static core::Json readTags(const QString& text);

  QLineEdit* setField() const { return set_; }
  QLineEdit* addField() const { return add_; }
  QLineEdit* removeField() const { return remove_; }

 private:
  QLineEdit* set_ = nullptr;
  QLineEdit* add_ = nullptr;
  QLineEdit* remove_ = nullptr;
};

}  // namespace dorv::desktop
