#include "desktop/components/selectors/asset_file_widget.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/components/metadata/path_type_combo_box.hpp"

namespace dorv::desktop {

AssetFileWidget::AssetFileWidget(bool offer_move, QWidget* parent) : QWidget(parent), offer_move_(offer_move) {
  auto* layout = new QVBoxLayout(this);
  path_ = new QLineEdit;
  select_ = new QPushButton(QStringLiteral("Select"));
  move_box_ = new QComboBox;
  path_type_frame_ = new QFrame;
  path_type_ = new PathTypeComboBox(path_type_frame_);
  layout->addWidget(path_);
  layout->addWidget(select_);
  layout->addWidget(move_box_);
  layout->addWidget(path_type_frame_);
}

core::Json AssetFileWidget::value() const { return core::Json::object(); }
void AssetFileWidget::setValue(const QString& file) { setFile(file); }
controller::MoveAssetFile AssetFileWidget::moveFile() const { return controller::MoveAssetFile::false_; }
void AssetFileWidget::setMoveFile(controller::MoveAssetFile) {}
controller::PathType AssetFileWidget::pathType() const { return path_type_->currentType(); }
void AssetFileWidget::setFile(const std::optional<QString>& file) { file_ = file; }
void AssetFileWidget::setRootPath(const std::optional<QString>& root) { root_ = root; }

}  // namespace dorv::desktop
