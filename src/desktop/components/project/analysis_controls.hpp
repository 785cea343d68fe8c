#pragma once
// The analyse button with what shows beside it while an analysis runs: a
// busy indicator and the time since it started. Beside the button, a menu
// chooses what to run (the whole project, only what changed, the selected
// Container) and how (keep going past failures, keep the logs: preferences);
// and a toggle shows only the Containers that are out of date.
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "desktop/analysis/run_choices.hpp"
#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

class AnalysisControls : public QWidget {
  Q_OBJECT

 public:
  explicit AnalysisControls(QWidget* parent = nullptr);

  // ready: "Analyze"; running: "Cancel"; cancelling: "Cancelling..." and
  // disabled. The indicator and the clock run from leaving ready to
  // returning to it.
  void setState(AnalysisState state);

  QPushButton* button() const { return button_; }
  QToolButton* choicesButton() const { return choices_; }
  QAction* wholeAction() const { return whole_; }
  QAction* changedAction() const { return changed_; }
  QAction* selectedAction() const { return selected_; }
  QAction* keepGoingAction() const { return keep_going_; }
  QAction* keepLogsAction() const { return keep_logs_; }
  QPushButton* outOfDateToggle() const { return out_of_date_; }
  // The preferences as the menu shows them, with `scope`.
  RunChoices choices(RunScope scope) const;
  QProgressBar* busy() const { return busy_; }
  QLabel* elapsed() const { return elapsed_; }

 signals:
  void clicked();
  // A scope chosen from the menu: run it now.
  void analyzeScope(dorv::desktop::RunScope scope);
  void onlyOutOfDate(bool only);

 private:
  void tick();

  QPushButton* button_;
  QToolButton* choices_;
  QAction* whole_;
  QAction* changed_;
  QAction* selected_;
  QAction* keep_going_;
  QAction* keep_logs_;
  QPushButton* out_of_date_;
  QProgressBar* busy_;
  QLabel* elapsed_;
  QTimer ticker_;
  QElapsedTimer clock_;
};

// "m:ss", or "h:mm:ss" from an hour on.
QString elapsed_text(qint64 milliseconds);

}  // namespace dorv::desktop
