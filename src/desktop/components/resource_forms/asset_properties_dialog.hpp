#pragma once
// Creates or edits one Asset's properties and data file.
#include <QString>
#include <optional>

#include "desktop/forms/validated.hpp"

namespace dorv::desktop {

class DorvAssetProperties;

class AssetPropertiesDialog : public ValidatedFormDialog {
  Q_OBJECT

 public:
  // Without `offer_move` the data file stays where it is.
  explicit AssetPropertiesDialog(QWidget* parent = nullptr, std::optional<QString> root_path = std::nullopt,
                                 bool offer_move = true);

  core::Json value() const override;
  void setValue(const core::Json& value);
  DorvAssetProperties* propertiesForm() const { return form_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  DorvAssetProperties* form_ = nullptr;
};

}  // namespace dorv::desktop
