#pragma once
// The Project tab's data preview: follows the model's Asset selection and
// shows the data file of the Asset selected last, appearing when an Asset is
// selected and going when none is; "Hide" puts it away until the next one.
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace dorv::desktop {

class DataPreview;
class ProjectDocument;

class AssetPreviewPane : public QWidget {
  Q_OBJECT

 public:
  explicit AssetPreviewPane(QWidget* parent = nullptr);

  // Follows `model`'s selection from now on.
  void follow(ProjectDocument* model);

  DataPreview* preview() const { return preview_; }
  QToolButton* hideButton() const { return hide_; }
  // The Asset shown (its folder); empty when none.
  QString asset() const { return asset_; }

 private:
  void show_asset(const QString& asset);
  // After a deselection: the Asset selected last that is still selected.
  void show_latest();

  ProjectDocument* model_ = nullptr;
  QString asset_;
  QLabel* title_;
  QToolButton* hide_;
  DataPreview* preview_;
};

}  // namespace dorv::desktop
