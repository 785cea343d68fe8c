/*
 * Declares a dialog around a single scripts form. The root path is optional and goes in at
 * construction; the form stays reachable for callers that need more than its value.
 */
#pragma once
// Sets a Container's script associations.
#include <QString>
#include <optional>

#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

class DorvScripts;

class ScriptsDialog : public FormDialog {
  Q_OBJECT

 public:
  explicit ScriptsDialog(QWidget* parent = nullptr, std::optional<QString> root_path = std::nullopt);

  core::Json value() const override;
  void setValue(const core::Json& value);
  DorvScripts* scriptsForm() const { return form_; }

 private:
  DorvScripts* form_ = nullptr;
};

}  // namespace dorv::desktop
