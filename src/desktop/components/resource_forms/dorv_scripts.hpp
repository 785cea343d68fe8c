#pragma once
// A Container's script associations, as one list.
#include <QString>
#include <QStringList>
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

  // The project root: the rows show files in their path type's form and
  // check typed root-form paths against it.
  std::optional<QString> rootPath() const { return root_path_; }
  void setRootPath(const std::optional<QString>& root);
  // The Container folders the list is for (see ScriptsWidget::setBaseFolders).
  void setBaseFolders(const QStringList& folders);

  ScriptsWidget* scriptsWidget() const { return scripts_; }

 private:
  ScriptsWidget* scripts_ = nullptr;
  std::optional<QString> root_path_;
};

}  // namespace dorv::desktop
