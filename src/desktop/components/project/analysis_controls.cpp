#include "desktop/components/project/analysis_controls.hpp"

#include <QHBoxLayout>

namespace dorv::desktop {


QString elapsed_text(qint64 milliseconds) {
  const qint64 seconds = milliseconds / 1000;
  const qint64 hours = seconds / 3600;
  const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  if (hours > 0) return QStringLiteral("%1:%2:%3").arg(hours).arg(two(seconds / 60 % 60), two(seconds % 60));
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(two(seconds % 60));
}

AnalysisControls::AnalysisControls(QWidget* parent)
    : QWidget(parent), button_(new QPushButton(QStringLiteral("Analyze"), this)), busy_(new QProgressBar(this)),
      elapsed_(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  // A range of 0 to 0 is Qt's busy indicator: it moves without a figure.
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setMaximumWidth(80);
  busy_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  layout->addWidget(busy_);
  layout->addWidget(elapsed_);
  busy_->hide();
  elapsed_->hide();
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, &AnalysisControls::tick);
  connect(button_, &QPushButton::clicked, this, &AnalysisControls::clicked);
}

void AnalysisControls::set_state(AnalysisState state) {
  button_->setEnabled(true);
  switch (state) {
    case AnalysisState::running: button_->setText(QStringLiteral("Cancel")); break;
    case AnalysisState::cancelling:
      button_->setEnabled(false);
      button_->setText(QStringLiteral("Cancelling..."));
      break;
    default: button_->setText(QStringLiteral("Analyze")); break;
  }
  const bool busy = state == AnalysisState::running || state == AnalysisState::cancelling;
  if (busy && !ticker_.isActive()) {
    clock_.start();
    ticker_.start();
    tick();
  } else if (!busy) {
    ticker_.stop();
  }
  busy_->setVisible(busy);
  elapsed_->setVisible(busy);
}

void AnalysisControls::tick() { elapsed_->setText(elapsed_text(clock_.elapsed())); }

}  // namespace dorv::desktop
