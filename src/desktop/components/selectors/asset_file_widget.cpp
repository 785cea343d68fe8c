/*
 * Lets the user pick a data file, choose whether it is moved, copied or left, and choose the form
 * of its path. The file, the root and the two combo boxes are the state; the read-only path field
 * is derived from them by refreshPath() and is not read back. setFile() is the way in for both the
 * Select button and code, and it announces the change. The path type is offered only while the
 * file stays where it is, which updatePathTypeFrame() sees to.
 */
#include "desktop/components/selectors/asset_file_widget.hpp"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/lib/display_path.hpp"
#include "desktop/lib/open_file_chooser.hpp"
#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

using controller::MoveAssetFile;
using core::Json;

namespace {
QLabel* field_label(const QString& text) {
  auto* label = new QLabel(text);
  setCssClass(label, QStringLiteral("lbl-field"));
  return label;
}
}  // namespace

AssetFileWidget::AssetFileWidget(bool offer_move, QWidget* parent) : QWidget(parent), offer_move_(offer_move) {
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignTop);
  layout->addSpacing(10);

  auto* file_row = new QHBoxLayout;
  path_ = new QLineEdit;
  path_->setReadOnly(true);
  select_ = new QPushButton(QStringLiteral("Select"));
  file_row->addWidget(field_label(QStringLiteral("File")));
  file_row->addWidget(path_, 1);
  file_row->addWidget(select_);
  layout->addLayout(file_row);

  // Index i of the box is the member of value i.
  move_box_ = new QComboBox(this);
  for (const auto& entry : controller::enum_entries<MoveAssetFileText>())
    move_box_->addItem(QString::fromUtf8(entry.value.data(), static_cast<qsizetype>(entry.value.size())));
  const MoveAssetFile move = DesktopSettings::load().move_assets.value_or(MoveAssetFile::false_);
  // A saved setting counts only if the choice is offered: with "move" saved and offer_move false,
  // the box still starts at false_.
  move_box_->setCurrentIndex(controller::enum_value(offer_move_ ? move : MoveAssetFile::false_));
  if (offer_move_) {
    auto* move_row = new QHBoxLayout;
    move_row->setAlignment(Qt::AlignLeft);
    move_row->addWidget(move_box_);
    layout->addLayout(move_row);
  } else {
    // The hidden box stays in use, as moveFile() reads its index. It is in no layout here, so the
    // parent given at its creation is what owns it.
    move_box_->hide();
  }

  path_type_frame_ = new QFrame;
  auto* path_type_row = new QHBoxLayout(path_type_frame_);
  path_type_row->setContentsMargins(0, 0, 0, 0);
  path_type_row->setAlignment(Qt::AlignLeft);
  path_type_ = new PathTypeComboBox;
  path_type_row->addWidget(field_label(QStringLiteral("Path Type")));
  path_type_row->addWidget(path_type_);
  layout->addWidget(path_type_frame_);
  // Called by hand because the index was set before the signal below is connected.
  updatePathTypeFrame();

  connect(move_box_, &QComboBox::currentIndexChanged, this, [this] { updatePathTypeFrame(); });
  connect(path_type_, &QComboBox::currentIndexChanged, this, [this] { refreshPath(); });
  connect(select_, &QPushButton::clicked, this, [this] {
    const QString chosen = choose_open_file(this);
    // An empty choice keeps the present file.
    if (!chosen.isEmpty()) setFile(chosen);
  });
}

// Gives the stored file, not the text shown in the path field. The path type is filled in even
// while its frame is hidden.
AssetFileValue AssetFileWidget::fileValue() const { return {moveFile(), pathType(), file_}; }

Json AssetFileWidget::value() const { return to_json(fileValue()); }

void AssetFileWidget::setValue(const QString& file) { setFile(file); }

MoveAssetFile AssetFileWidget::moveFile() const {
  // An index that maps to no member counts as false_, so the file stays in place.
  return controller::enum_from_value<MoveAssetFile>(move_box_->currentIndex()).value_or(MoveAssetFile::false_);
}

void AssetFileWidget::setMoveFile(MoveAssetFile move) { move_box_->setCurrentIndex(controller::enum_value(move)); }

controller::PathType AssetFileWidget::pathType() const { return path_type_->currentType(); }

// The file and the path field are updated before the signal, so listeners read the new state. It
// is emitted for an unchanged or cleared file too.
void AssetFileWidget::setFile(const std::optional<QString>& file) {
  // A blank path is no file.
  file_ = file && !file->trimmed().isEmpty() ? file : std::nullopt;
  refreshPath();
  emit fileChanged();
}

// Just the display depends on the root; the file is unchanged, so fileChanged is not emitted.
void AssetFileWidget::setRootPath(const std::optional<QString>& root) {
  // A blank root is no root: the rule has nothing to be relative to.
  root_ = root && !root->trimmed().isEmpty() ? root : std::nullopt;
  refreshPath();
}

void AssetFileWidget::refreshPath() { path_->setText(file_ ? display_path(*file_, pathType(), root_) : QString()); }

void AssetFileWidget::updatePathTypeFrame() {
  // A moved or copied file lands in the Asset folder and is stored relative to it.
  path_type_frame_->setVisible(moveFile() == MoveAssetFile::false_);
}

}  // namespace dorv::desktop
