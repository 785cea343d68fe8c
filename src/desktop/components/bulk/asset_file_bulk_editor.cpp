/*
 * Builds a form around a single file chooser and hands out its choice as a typed value or as JSON.
 * Both ways out go through fileValue, so neither yields a value without a file.
 */
#include "desktop/components/bulk/asset_file_bulk_editor.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

using core::Json;

AssetFileBulkEditor::AssetFileBulkEditor(QWidget* parent, std::optional<QString> root_path) : FormWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignTop);
  auto* label = new QLabel(QStringLiteral("Set"));
  label->setAlignment(Qt::AlignCenter);
  setCssClass(label, QStringLiteral("lbl-field"));
  layout->addWidget(label);
  // Created without a parent; adding it to the layout makes this form its owner.
  file_ = new AssetFileWidget(/*offer_move=*/false);
  file_->setRootPath(root_path);
  layout->addWidget(file_);
  addCtrl(QStringLiteral("file"), file_);
}

AssetFileValue AssetFileBulkEditor::fileValue() const {
  AssetFileValue value = file_->fileValue();
  // The check is made on reading, not on choosing, so an empty form can exist until its value is
  // asked for.
  if (!value.file) throw core::ValueError("File: choose the data file.");
  return value;
}

Json AssetFileBulkEditor::value() const { return to_json(fileValue()); }

void AssetFileBulkEditor::setValue(const Json& value) {
  // Takes a bare path, not the object that value() returns.
  if (!value.is_string()) throw core::TypeError("An Asset file must be a path.");
  file_->setValue(QString::fromStdString(value.get<std::string>()));
}

}  // namespace dorv::desktop
