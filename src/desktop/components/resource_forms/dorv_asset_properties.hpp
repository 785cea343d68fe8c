#pragma once
// An Asset's properties: the standard ones and its data file, with what to do
// with the file and how its path is stored.
#include <QString>
#include <optional>

#include "desktop/components/resource_forms/dorv_standard_properties.hpp"

namespace dorv::desktop {

class AssetFileWidget;

class DorvAssetProperties : public DorvStandardProperties {
  Q_OBJECT

 public:
  // Without `offer_move` the file stays where it is and no choice is shown.
  explicit DorvAssetProperties(bool offer_move = true, QWidget* parent = nullptr);

  // The standard value with `file` (or null) added to `properties`, plus
  // `move_file` (member name) and `path_type` (value text).
  core::Json value() const override;
  // The same, typed.
  AssetValue assetValue() const;
  // The standard properties, then `file` (a text) for the file section.
  void setValue(const core::Json& value) override;

  // The project root, kept here; the file section shows files as chosen.
  std::optional<QString> rootPath() const { return root_path_; }
  void setRootPath(const std::optional<QString>& root) { root_path_ = root; }

  AssetFileWidget* fileWidget() const { return file_; }

 private:
  AssetFileWidget* file_ = nullptr;
  std::optional<QString> root_path_;
};

}  // namespace dorv::desktop
