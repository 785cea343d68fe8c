#pragma once
// A panel and the data preview that goes with it: side by side when there is
// room for the panel's full width and a useful preview, else the preview
// below the panel, so the panel's fields are never cut. The sizes the user
// drags to are kept in the settings, one entry per arrangement.
#include <QList>
#include <QSplitter>
#include <QString>
#include <functional>

namespace dorv::desktop {

class PreviewSplitter : public QSplitter {
  Q_OBJECT

 public:
  // The preview is narrower than this beside the panel only when dragged so.
  static constexpr int preview_min_width = 320;

  // `settings_key`: the settings group the sizes are kept under.
  PreviewSplitter(QWidget* panel, QWidget* preview, const QString& settings_key, QWidget* parent = nullptr);

  // The width the panel needs to show its widest content (default: its
  // minimum size hint).
  void setPanelWidth(std::function<int()> width);
  int panelWidth() const;
  bool previewBelow() const { return orientation() == Qt::Vertical; }
  // Chooses the arrangement for the present width (after the panel's content
  // changed its needs).
  void arrange();
  // Hidden, the preview takes no room (it has nothing to show); shown again,
  // it takes its kept size.
  void setPreviewVisible(bool visible);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString sizes_key() const;
  void restore_sizes();

  QWidget* panel_;
  QWidget* preview_;
  QString settings_key_;
  std::function<int()> panel_width_;
  bool restoring_ = false;
  bool sized_ = false;
};

// The sizes a splitter of `total` pixels gives its panel and preview by
// default: beside, the preview two fifths (at least `preview_min`) unless the
// panel's `panel` width leaves it less; below, 3:2.
QList<int> default_preview_sizes(Qt::Orientation orientation, int total, int panel, int preview_min);

// The width `panel` needs for none of its scroll areas to scroll sideways:
// the widest content of them, with its scroll bar and the margins around it.
int unscrolled_width(const QWidget* panel);

}  // namespace dorv::desktop
