#pragma once
// The analyse button with what shows beside it while an analysis runs: a
// busy indicator and the time since it started.
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

class AnalysisControls : public QWidget {
  Q_OBJECT

 public:
  explicit AnalysisControls(QWidget* parent = nullptr);

  // ready: "Analyze"; running: "Cancel"; cancelling: "Cancelling..." and
  // disabled. The indicator and the clock run from leaving ready to
  // returning to it.
  void set_state(AnalysisState state);

  QPushButton* button() const { return button_; }
  QProgressBar* busy() const { return busy_; }
  QLabel* elapsed() const { return elapsed_; }

 signals:
  void clicked();

 private:
  void tick();

  QPushButton* button_;
  QProgressBar* busy_;
  QLabel* elapsed_;
  QTimer ticker_;
  QElapsedTimer clock_;
};

// "m:ss", or "h:mm:ss" from an hour on.
QString elapsed_text(qint64 milliseconds);

}  // namespace dorv::desktop
