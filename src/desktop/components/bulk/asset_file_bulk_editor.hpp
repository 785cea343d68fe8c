#pragma once
// One data file for many Assets, recorded in the chosen path form; the file
// itself is never moved.
#include <QString>
#include <optional>

#include "desktop/forms/form_widget.hpp"
#include "desktop/lib/form_values.hpp"

namespace dorv::desktop {

class AssetFileWidget;

class AssetFileBulkEditor : public FormWidget {
  Q_OBJECT

 public:
  explicit AssetFileBulkEditor(QWidget* parent = nullptr, std::optional<QString> root_path = std::nullopt);

  // {"move_file": "false", "path_type", "file"}. Without a chosen file it
  // throws core::ValueError: applying no file would wipe every Asset's file.
  core::Json value() const override;
  // The same, typed.
  AssetFileValue fileValue() const;
  // A file path (text).
  void setValue(const core::Json& value) override;

  AssetFileWidget* fileWidget() const { return file_; }

 private:
  AssetFileWidget* file_ = nullptr;
};

}  // namespace dorv::desktop
