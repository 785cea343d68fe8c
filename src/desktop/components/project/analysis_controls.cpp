/*
 * Builds the analysis button row and turns an AnalysisState into what it shows. User actions leave
 * as signals for the owner to act on; the display changes only when the owner calls setState. The
 * two preferences are loaded from the settings at construction and saved again at each toggle.
 */
#include "desktop/components/project/analysis_controls.hpp"

#include <QHBoxLayout>
#include <QMenu>

namespace dorv::desktop {


// Fractions of a second are dropped. 65999 ms is 65 s and gives "1:05"; 3725000 ms is 3725 s, so 1
// hour, 62 % 60 = 2 minutes and 5 seconds, giving "1:02:05".
QString elapsed_text(qint64 milliseconds) {
  const qint64 seconds = milliseconds / 1000;
  const qint64 hours = seconds / 3600;
  const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  if (hours > 0) return QStringLiteral("%1:%2:%3").arg(hours).arg(two(seconds / 60 % 60), two(seconds % 60));
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(two(seconds % 60));
}

AnalysisControls::AnalysisControls(QWidget* parent)
    : QWidget(parent), button_(new QPushButton(QStringLiteral("Analyze"), this)), choices_(new QToolButton(this)),
      out_of_date_(new QPushButton(QStringLiteral("Out of date only"), this)), busy_(new QProgressBar(this)),
      elapsed_(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  button_->setToolTip(QStringLiteral("Analyze the selected Container, or the whole project"));
  layout->addWidget(button_);
  auto* menu = new QMenu(choices_);
  whole_ = menu->addAction(QStringLiteral("Analyze Whole Project"));
  changed_ = menu->addAction(QStringLiteral("Analyze Only What Changed"));
  selected_ = menu->addAction(QStringLiteral("Analyze Selected Container"));
  menu->addSeparator();
  const RunChoices stored = RunChoices::from_settings();
  keep_going_ = menu->addAction(QStringLiteral("Keep going"));
  keep_going_->setToolTip(QStringLiteral("After a failed script, run everything that does not depend on it"));
  keep_going_->setCheckable(true);
  // Set before toggled is connected further down, so loading a stored preference does not write it
  // back.
  keep_going_->setChecked(stored.keep_going);
  keep_logs_ = menu->addAction(QStringLiteral("Keep logs"));
  keep_logs_->setToolTip(QStringLiteral("Keep every script's output in the project's .dorv/logs folder"));
  keep_logs_->setCheckable(true);
  keep_logs_->setChecked(stored.keep_logs);
  menu->setToolTipsVisible(true);
  choices_->setMenu(menu);
  choices_->setPopupMode(QToolButton::InstantPopup);
  choices_->setArrowType(Qt::DownArrow);
  choices_->setToolTip(QStringLiteral("What to analyze and how"));
  layout->addWidget(choices_);
  out_of_date_->setCheckable(true);
  out_of_date_->setToolTip(QStringLiteral("Show only the Containers that are out of date"));
  layout->addWidget(out_of_date_);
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
  connect(whole_, &QAction::triggered, this, [this] { emit analyzeScope(RunScope::whole); });
  connect(changed_, &QAction::triggered, this, [this] { emit analyzeScope(RunScope::changed); });
  connect(selected_, &QAction::triggered, this, [this] { emit analyzeScope(RunScope::selected); });
  for (QAction* preference : {keep_going_, keep_logs_}) {
    // Both preferences are saved together. The scope is only there because choices needs one.
    connect(preference, &QAction::toggled, this, [this] { choices(RunScope::whole).save_preferences(); });
  }
  connect(out_of_date_, &QPushButton::toggled, this, &AnalysisControls::onlyOutOfDate);
}

// Reads the check marks at the time of the call, so a later toggle does not reach a RunChoices
// already handed out.
RunChoices AnalysisControls::choices(RunScope scope) const {
  RunChoices choices;
  choices.scope = scope;
  choices.keep_going = keep_going_->isChecked();
  choices.keep_logs = keep_logs_->isChecked();
  return choices;
}

void AnalysisControls::setState(AnalysisState state) {
  button_->setEnabled(true);
  // One analysis at a time: the menu starts none while one runs.
  for (QAction* action : {whole_, changed_, selected_}) action->setEnabled(state == AnalysisState::ready);
  switch (state) {
    case AnalysisState::running: button_->setText(QStringLiteral("Cancel")); break;
    case AnalysisState::cancelling:
      button_->setEnabled(false);
      button_->setText(QStringLiteral("Cancelling..."));
      break;
    default: button_->setText(QStringLiteral("Analyze")); break;
  }
  const bool busy = state == AnalysisState::running || state == AnalysisState::cancelling;
  // The clock starts only when the ticker stands still. Going from running to cancelling therefore
  // keeps the time counted so far instead of starting again at 0:00.
  if (busy && !ticker_.isActive()) {
    clock_.start();
    ticker_.start();
    // Without this first call the label would show the last run's time until the timer fires a
    // second later.
    tick();
  } else if (!busy) {
    // Stopping the ticker also lets the next busy state start the clock from zero.
    ticker_.stop();
  }
  busy_->setVisible(busy);
  elapsed_->setVisible(busy);
}

void AnalysisControls::tick() { elapsed_->setText(elapsed_text(clock_.elapsed())); }

}  // namespace dorv::desktop
