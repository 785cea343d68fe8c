/*
 * Shows one page of a multi-page image at a time, chosen with a slider. setContent shows page 0
 * from the picture that came with the content. For a later page setPage starts a read on the
 * preview pool, whose result comes back to the GUI thread and ends in show_page, as page 0 does. A
 * generation number ties each read to the request that started it, and a result with an outdated
 * number is dropped.
 */
#include "desktop/components/preview/image_pages_view.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>
#include <atomic>

#include "desktop/components/preview/data_preview.hpp"
#include "desktop/lib/background_pool.hpp"
#include "desktop/lib/preview_formats/image_pages.hpp"

namespace dorv::desktop {

// Held by the widget and by each read under way, so the counters outlive a widget destroyed during
// a read. They are atomic because a worker checks generation while the GUI thread may raise it.
struct ImagePagesView::Shared {
  std::atomic<int> generation{0};
  std::atomic<int> running{0};
};

ImagePagesView::ImagePagesView(QWidget* parent, DataLimits limits)
    : QWidget(parent), shared_(std::make_shared<Shared>()), limits_(limits), image_(new FittedImage),
      slider_(new QSlider(Qt::Horizontal)), caption_(new QLabel) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Page")));
  row->addWidget(slider_, 1);
  caption_->setTextFormat(Qt::PlainText);
  row->addWidget(caption_);
  layout->addLayout(row);
  slider_->setMinimum(0);
  slider_->setPageStep(1);
  connect(slider_, &QSlider::valueChanged, this, &ImagePagesView::setPage);
}

// A read still queued then skips its decoding.
ImagePagesView::~ImagePagesView() { ++shared_->generation; }

bool ImagePagesView::loading() const { return shared_->running > 0; }

void ImagePagesView::setContent(std::shared_ptr<const DataContent> content, const QString& path) {
  ++shared_->generation;
  content_ = std::move(content);
  path_ = path;
  page_ = 0;
  // Blocked so that moving the slider or its limits does not call setPage, which would show a page
  // a second time.
  const QSignalBlocker block(slider_);
  slider_->setValue(0);
  if (!content_) {
    image_->setImage({});
    caption_->clear();
    slider_->setMaximum(0);
    return;
  }
  // The slider counts from 0: 12 pages give 0 to 11.
  slider_->setMaximum(std::max(0, content_->page_count - 1));
  slider_->setEnabled(content_->page_count > 1);
  show_page(0, content_->page, content_->page_size, {});
}

void ImagePagesView::setPage(int page) {
  if (!content_ || page < 0 || page >= content_->page_count) return;
  page_ = page;
  if (slider_->value() != page) {
    const QSignalBlocker block(slider_);
    slider_->setValue(page);
  }
  if (page == 0) return show_page(0, content_->page, content_->page_size, {});
  caption_->setText(QStringLiteral("%1 of %2 (reading...)").arg(page + 1).arg(content_->page_count));
  const int generation = ++shared_->generation;
  ++shared_->running;
  QPointer<ImagePagesView> self(this);
  std::shared_ptr<Shared> shared = shared_;
  const QString path = path_;
  const DataLimits limits = limits_;
  background_pool(Background::preview).start([self, shared, generation, path, page, limits] {
    QSize natural;
    QString problem;
    QImage image;
    // Pages passed over by a fast slider are never decoded.
    if (generation == shared->generation) image = read_image_page(path, page, limits, &natural, &problem);
    // Sent to the application object, not the view, so running goes down even when the view is
    // gone. The view is touched only on the GUI thread, after the QPointer check.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, shared, generation, page, image, natural, problem] {
          --shared->running;
          if (self == nullptr || generation != shared->generation) return;
          self->show_page(page, image, natural, problem);
        },
        Qt::QueuedConnection);
  });
}

// Needs content_ to be set. A caption may read "3 of 40+, 512 x 512", the plus meaning that the
// pages were not all counted.
void ImagePagesView::show_page(int page, const QImage& image, QSize natural, const QString& problem) {
  image_->setImage(image, natural);
  QString text = QStringLiteral("%1 of %2%3")
                     .arg(page + 1)
                     .arg(content_->page_count)
                     .arg(content_->pages_counted ? QString() : QStringLiteral("+"));
  if (natural.isValid()) text += QStringLiteral(", %1 x %2").arg(natural.width()).arg(natural.height());
  if (!problem.isEmpty()) text += QStringLiteral(": cannot decode it: ") + problem;
  caption_->setText(text);
  emit pageShown(page);
}

}  // namespace dorv::desktop
