#pragma once
// The pages of a multi-page image (a TIFF stack) with a slider: the first
// page comes decoded with the preview, each other one is decoded on the
// previews' pool when the slider reaches it.
#include <QWidget>
#include <memory>

#include "desktop/lib/preview_formats/data_content.hpp"

class QLabel;
class QSlider;

namespace dorv::desktop {

class FittedImage;

class ImagePagesView : public QWidget {
  Q_OBJECT

 public:
  explicit ImagePagesView(QWidget* parent = nullptr, DataLimits limits = {});
  ~ImagePagesView() override;

  // The pages of the image at `path`; null clears.
  void setContent(std::shared_ptr<const DataContent> content, const QString& path);
  // Shows page `page` (from 0).
  void setPage(int page);

  int page() const { return page_; }
  bool loading() const;
  QSlider* slider() const { return slider_; }
  QLabel* caption() const { return caption_; }
  FittedImage* image() const { return image_; }

 signals:
  void pageShown(int page);

 private:
  void show_page(int page, const QImage& image, QSize natural, const QString& problem);

  struct Shared;
  std::shared_ptr<Shared> shared_;
  DataLimits limits_;
  std::shared_ptr<const DataContent> content_;
  QString path_;
  int page_ = 0;
  FittedImage* image_;
  QSlider* slider_;
  QLabel* caption_;
};

}  // namespace dorv::desktop
