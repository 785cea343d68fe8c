#pragma once
// Scripts of many Containers: Edit adds associations and removes scripts,
// Set replaces each Container's list. Taking a row out of the Edit list puts
// its file on the Remove list, so a common script is removed everywhere.
#include <QString>
#include <optional>

#include "desktop/forms/bulk_edit_form_widget.hpp"
#include "desktop/forms/form_event.hpp"

namespace dorv::desktop {

class ScriptFilesWidget;
class ScriptsWidget;

class ScriptsBulkEditor : public BulkEditFormWidget {
  Q_OBJECT

 public:
  explicit ScriptsBulkEditor(QWidget* parent = nullptr, std::optional<QString> root_path = std::nullopt);

  // {"properties": {set: associations or null, add: associations or null,
  // remove: script paths or null}, "edit_mode"}.
  core::Json value() const override;
  // `set` and `add`: association lists for the two script lists; `remove`: paths.
  void setValue(const core::Json& value) override;

  ScriptsWidget* setList() const { return set_; }
  ScriptsWidget* editList() const { return edit_; }
  ScriptFilesWidget* removeList() const { return remove_; }

 public slots:
  // A "resource_removed" script row of the Edit list goes to the Remove list.
  void onEditFormEvent(const dorv::desktop::FormEvent& event);

 private:
  ScriptsWidget* set_ = nullptr;
  ScriptsWidget* edit_ = nullptr;
  ScriptFilesWidget* remove_ = nullptr;
  // Rows replaced by setValue are no user removals.
  bool filling_ = false;
};

}  // namespace dorv::desktop
