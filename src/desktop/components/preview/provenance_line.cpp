/*
 * Reads an Asset's provenance on a background pool and shows it as one line with a button for the
 * full record. Each setAsset() raises a generation number, and a result is shown only if its
 * number is still the latest. The answer returns to the application's thread through a queued
 * call, where the widget may be touched.
 */
#include "desktop/components/preview/provenance_line.hpp"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>
#include <QToolButton>
#include <atomic>

#include "desktop/components/preview/provenance_dialog.hpp"
#include "desktop/lib/background_pool.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

// Held by shared pointer by the widget and by each read, so the counters outlive the widget while
// a read is still on its way.
struct ProvenanceLine::Shared {
  std::atomic<int> generation{0};
  std::atomic<int> running{0};
};

ProvenanceLine::ProvenanceLine(QWidget* parent)
    : QWidget(parent), shared_(std::make_shared<Shared>()), line_(plain_label()), details_(new QToolButton) {
  setObjectName(QStringLiteral("provenance_line"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  line_->setWordWrap(true);
  layout->addWidget(line_, 1);
  details_->setText(QStringLiteral("Show how it was made"));
  details_->setToolTip(QStringLiteral("The full record: the script, the run, the inputs and the packages"));
  layout->addWidget(details_, 0, Qt::AlignTop);
  connect(details_, &QToolButton::clicked, this, [this] { showDetails(); });
  hide();
}

// Makes reads still waiting in the pool outdated, so they skip their work.
ProvenanceLine::~ProvenanceLine() { ++shared_->generation; }

bool ProvenanceLine::loading() const { return shared_->running > 0; }

void ProvenanceLine::setAsset(const QString& folder) {
  // The same Asset read again keeps its line until the new one is ready.
  const bool again = !folder.isEmpty() && folder == asset_;
  asset_ = folder;
  const int generation = ++shared_->generation;
  if (!again) show_view({});
  if (folder.isEmpty()) return;
  ++shared_->running;
  QPointer<ProvenanceLine> self(this);
  std::shared_ptr<Shared> shared = shared_;
  background_pool(Background::project).start([self, shared, generation, folder] {
    // Another Asset was chosen before this one's turn came.
    ProvenanceView view;
    // An outdated read leaves the view empty but still posts its answer, which is what brings
    // `running` down again.
    if (generation == shared->generation) view = read_provenance_view(folder);
    // Posted to the application object, because the line may be deleted before the answer arrives.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, shared, generation, view = std::move(view)] {
          // Counted down before the checks, so that dropped answers also end loading().
          --shared->running;
          if (self == nullptr || generation != shared->generation) return;
          self->show_view(view);
        },
        Qt::QueuedConnection);
  });
}

void ProvenanceLine::show_view(const ProvenanceView& view) {
  view_ = view;
  if (!view.recorded) {
    line_->clear();
    hide();
    return;
  }
  line_->setText(view.error.isEmpty() ? view.line : QStringLiteral("How it was made cannot be read: ") + view.error);
  details_->setVisible(view.error.isEmpty());
  show();
}

QWidget* ProvenanceLine::showDetails() {
  // Without a record, or with one that could not be read, there is nothing to open and the result
  // is null.
  if (!view_.recorded || !view_.error.isEmpty()) return nullptr;
  // The dialog's callback checks this pointer before it emits, so a choice made after the line is
  // gone does nothing.
  QPointer<ProvenanceLine> self(this);
  QDialog* dialog = make_provenance_dialog(
      view_,
      [self](const QString& path) {
        if (self) emit self->selectRequested(path);
      },
      this);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

}  // namespace dorv::desktop
