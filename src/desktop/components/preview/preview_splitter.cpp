/*
 * Lays out a panel and its preview side by side or one above the other, by whether the width holds
 * the panel's need, the handle and the smallest useful preview. arrange() makes that choice after
 * a resize, on show, for a new width function and, queued, when the panel's layout changes. A
 * switch of orientation reloads the sizes, as each arrangement has its own settings entry, and a
 * drag of the handle writes the entry in use.
 */
#include "desktop/components/preview/preview_splitter.hpp"

#include <QLayout>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QVariant>
#include <algorithm>

namespace dorv::desktop {

// With a total of 1000, a panel of 300 and a minimum of 320, the preview gets 400 and the result
// is {600, 400}. A panel of 700 gives {700, 300}, and one of 1200 is clamped to {1000, 0}.
QList<int> default_preview_sizes(Qt::Orientation orientation, int total, int panel, int preview_min) {
  // The second part is the remainder, so rounding loses no pixel: 101 gives 60 and 41.
  if (orientation == Qt::Vertical) return {total * 3 / 5, total - total * 3 / 5};
  // The preview takes two fifths, or what the panel leaves when it needs more.
  const int first = std::clamp(std::max(panel, total - std::max(preview_min, total * 2 / 5)), 0, total);
  return {first, total - first};
}

int unscrolled_width(const QWidget* panel) {
  int widest = panel->minimumSizeHint().width();
  for (const QScrollArea* scroll : panel->findChildren<QScrollArea*>()) {
    // An area whose sideways bar is always off does not count, nor does one without content.
    if (scroll->widget() == nullptr || scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
    int width = scroll->widget()->minimumSizeHint().width() + 2 * scroll->frameWidth() +
                scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    // Walks from the scroll area up to and including the panel, adding the side margins of each
    // parent and its layout.
    for (const QWidget* up = scroll; up != panel && up->parentWidget() != nullptr; up = up->parentWidget()) {
      const QWidget* outer = up->parentWidget();
      const QMargins own = outer->contentsMargins();
      width += own.left() + own.right();
      if (outer->layout() != nullptr) {
        const QMargins margins = outer->layout()->contentsMargins();
        width += margins.left() + margins.right();
      }
    }
    widest = std::max(widest, width);
  }
  return widest;
}

PreviewSplitter::PreviewSplitter(QWidget* panel, QWidget* preview, const QString& settings_key, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), panel_(panel), preview_(preview), settings_key_(settings_key) {
  addWidget(panel_);
  addWidget(preview_);
  setChildrenCollapsible(false);
  // The panel keeps its width; the preview takes what the window gains.
  setStretchFactor(0, 0);
  setStretchFactor(1, 1);
  // A panel that grows or shrinks (a page shown, a side panel opened) may
  // change the arrangement without any resize.
  panel_->installEventFilter(this);
  connect(this, &QSplitter::splitterMoved, this, [this] {
    // Sizes set by restore_sizes() are not a user's choice, and a hidden preview would be stored
    // with no size.
    if (restoring_ || !preview_->isVisibleTo(this)) return;
    QVariantList stored;
    for (int size : sizes()) stored << size;
    QSettings().setValue(sizes_key(), stored);
  });
}

void PreviewSplitter::setPanelWidth(std::function<int()> width) {
  panel_width_ = std::move(width);
  arrange();
}

int PreviewSplitter::panelWidth() const { return panel_width_ ? panel_width_() : panel_->minimumSizeHint().width(); }

QString PreviewSplitter::sizes_key() const {
  return settings_key_ + (previewBelow() ? QStringLiteral("/below") : QStringLiteral("/beside"));
}

void PreviewSplitter::arrange() {
  const int needed = panelWidth();
  // With a need of 400 and a handle of 5, a width of 725 is beside and 724 is below.
  const Qt::Orientation wanted = width() >= needed + handleWidth() + preview_min_width ? Qt::Horizontal : Qt::Vertical;
  // Beside the preview the panel never shrinks past its content.
  panel_->setMinimumWidth(wanted == Qt::Horizontal ? needed : 0);
  if (wanted != orientation()) {
    setOrientation(wanted);
    restore_sizes();
  }
}

void PreviewSplitter::setPreviewVisible(bool visible) {
  // isVisibleTo() ignores whether the window itself is shown, so this works before the first show
  // too.
  if (preview_->isVisibleTo(this) == visible) return;
  preview_->setVisible(visible);
  if (visible) restore_sizes();
}

void PreviewSplitter::restore_sizes() {
  const int total = (previewBelow() ? height() : width()) - handleWidth();
  if (total <= 0) return;
  QList<int> wanted;
  for (const QVariant& size : QSettings().value(sizes_key()).toList()) wanted << size.toInt();
  // A missing entry, one without exactly two sizes, or one that adds up to nothing falls back to
  // the defaults.
  if (wanted.size() != 2 || wanted[0] + wanted[1] <= 0) {
    wanted = default_preview_sizes(orientation(), total, panelWidth(), preview_min_width);
  }
  restoring_ = true;
  setSizes(wanted);
  restoring_ = false;
  // Sizes set while hidden do not count as final, so they are restored again once on screen.
  sized_ = isVisible();
}

void PreviewSplitter::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  const Qt::Orientation before = orientation();
  arrange();
  // The first size on screen is the one the stored sizes were taken at.
  if (!sized_ && orientation() == before && isVisible()) restore_sizes();
}

bool PreviewSplitter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && event->type() == QEvent::LayoutRequest) {
    // After the panel's layout has taken its new size hints.
    QMetaObject::invokeMethod(this, &PreviewSplitter::arrange, Qt::QueuedConnection);
  }
  return QSplitter::eventFilter(watched, event);
}

void PreviewSplitter::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  // The arrangement comes first, since it decides which settings entry restore_sizes() reads.
  arrange();
  if (!sized_) restore_sizes();
}

}  // namespace dorv::desktop
