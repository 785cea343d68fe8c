/*
 * Shows the data of the Asset selected last in a ProjectDocument and hides itself when none is
 * left. follow must come first: it stores the model and ties its signals to show_asset and
 * show_latest, which read the project root and the selection from it. asset_ holds what is shown,
 * so a deselection changes the pane only when it names that Asset.
 */
#include "desktop/components/preview/asset_preview_pane.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/components/preview/data_preview.hpp"
#include "desktop/document/project_document.hpp"

namespace dorv::desktop {

AssetPreviewPane::AssetPreviewPane(QWidget* parent)
    : QWidget(parent), title_(new QLabel(QStringLiteral("Data preview"))), hide_(new QToolButton),
      preview_(new DataPreview) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  title_->setTextFormat(Qt::PlainText);
  bar->addWidget(title_, 1);
  hide_->setText(QStringLiteral("Hide"));
  hide_->setToolTip(QStringLiteral("Hide the data preview until another Asset is selected"));
  bar->addWidget(hide_);
  layout->addLayout(bar);
  layout->addWidget(preview_, 1);
  connect(hide_, &QToolButton::clicked, this, &QWidget::hide);
  hide();
}

void AssetPreviewPane::follow(ProjectDocument* model) {
  model_ = model;
  connect(model, &ProjectDocument::assetSelectionChanged, this,
          [this](const QString&, const QString& asset, bool selected) {
            if (selected) {
              show_asset(asset);
              show();
            } else if (asset == asset_) {
              show_latest();
            }
          });
  // The project was re-read: the Asset's file may be another now.
  const auto reread = [this] {
    if (!asset_.isEmpty()) preview_->setResource(asset_, model_->root_path());
  };
  connect(model, &ProjectDocument::rootChanged, this, reread);
  connect(model, &ProjectDocument::subtreeReloaded, this, reread);
}

void AssetPreviewPane::show_asset(const QString& asset) {
  asset_ = asset;
  if (asset.isEmpty()) {
    preview_->setFile({});
    return;
  }
  preview_->setResource(asset, model_->root_path());
}

// Walks the groups from last to first and takes the last Asset of the first one that is not empty:
// with {a, b} followed by an empty group, b is shown. It never calls show(), so a pane the user
// hid stays hidden.
void AssetPreviewPane::show_latest() {
  const Selection::Assets& assets = model_->selection().assets;
  for (auto it = assets.rbegin(); it != assets.rend(); ++it) {
    if (!it->second.isEmpty()) return show_asset(it->second.back());
  }
  show_asset({});
  hide();
}

}  // namespace dorv::desktop
