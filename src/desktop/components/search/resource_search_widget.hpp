#pragma once
// The search form of the project view: name, type, tags and metadata to
// match, how tags and metadata compare, and which kinds of resource to consider.
#include <QString>

#include "desktop/forms/form_widget.hpp"
#include "desktop/lib/search_selection.hpp"

class QButtonGroup;
class QLineEdit;
class QTextEdit;

namespace dorv::desktop {

class ResourceSearchWidget : public FormWidget {
  Q_OBJECT

 public:
  explicit ResourceSearchWidget(QWidget* parent = nullptr);

  // {"search": {name, type, tags, metadata}, "resource_filter": kind name or
  // null}; an empty field is null, tags and metadata are criteria records
  // {"value": ..., "how": "contains" | "equals" | "keys_contains" | "keys_equals"}.
  // Metadata that is not JSON throws a JSON error naming the field.
  core::Json value() const override;
  // The same, typed.
  SearchFields searchFields() const;
  // The same, as the matcher takes it: only the criteria that hold a value.
  SearchFormValue searchValue() const;
  // Optional name, type, tags (a list or text) and metadata (text as it is,
  // anything else as its JSON text); the radio buttons stay as they are.
  void setValue(const core::Json& value) override;
  // Empties the fields and ticks "Contains", "Contains" and "All".
  void clear() override;

  QLineEdit* nameField() const { return name_; }
  QLineEdit* typeField() const { return type_; }
  QLineEdit* tagsField() const { return tags_; }
  QTextEdit* metadataBox() const { return metadata_; }
  QButtonGroup* tagsSelect() const { return tags_select_; }
  QButtonGroup* metadataSelect() const { return metadata_select_; }
  QButtonGroup* resourceFilter() const { return resource_filter_; }

 private:
  QLineEdit* name_ = nullptr;
  QLineEdit* type_ = nullptr;
  QLineEdit* tags_ = nullptr;
  QTextEdit* metadata_ = nullptr;
  QButtonGroup* tags_select_ = nullptr;
  QButtonGroup* metadata_select_ = nullptr;
  QButtonGroup* resource_filter_ = nullptr;
};

}  // namespace dorv::desktop
