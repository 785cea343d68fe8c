#pragma once
// A Container's script associations, as one list.
#include <QString>
#include <optional>

#include "desktop/forms/form_widget.hpp"

namespace dorv::desktop {

class ScriptsWidget;

class DorvScripts : public FormWidget {
  Q_OBJECT

 public:
  explicit DorvScripts(QWidget* parent = nullptr);

  // One map per row: script, path_type, priority, autorun.
  core::Json value() const override;
  // Associations as stored: script, optional priority and autorun.
  void setValue(const core::Json& value) override;

  // The project root, kept here; the rows show files as chosen.
  std::optional<QString> rootPath() const { return root_path_; }
  void setRootPath(const std::optional<QString>& root) { root_path_ = root; }

  ScriptsWidget* scriptsWidget() const { return scripts_; }

 private:
  ScriptsWidget* scripts_ = nullptr;
  std::optional<QString> root_path_;
};

}  // namespace dorv::desktop
