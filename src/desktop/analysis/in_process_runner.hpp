#pragma once
// The analysis inside the desktop, for when the analysis process cannot
// run: the run function on a worker thread, its outcome back on the GUI
// thread as a signal. It records the state as `dorv run` does, so the
// status after it is the same whichever of the two ran.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "analysis/run_function.hpp"
#include "desktop/analysis/run_choices.hpp"

namespace dorv::desktop {

class InProcessRunner : public QObject {
  Q_OBJECT

 public:
  // The back-end it evaluates with, whatever the build's default is.
  static constexpr const char* backend = "multithread";
  // The run settings it evaluates with: that back-end, named.
  static analysis::RunSettings run_settings();

  explicit InProcessRunner(QObject* parent = nullptr);
  // Waits for a running evaluation: its scripts write into the project.
  ~InProcessRunner() override;

  // Evaluates the tree at `root` with the thread-pool back-end's worker
  // threads (`multithread`) and records the state: only what changed for
  // that scope, going past failures with keep going. One run at a time;
  // another recording run on the project makes it fail at once.
  void run(const QString& root, const RunChoices& choices = {});
  // Asks the evaluation to wrap up; it then ends with terminated().
  void cancel();
  bool isRunning() const { return worker_ != nullptr; }

 signals:
  void success();
  void error(const QString& text);
  void terminated();

 private:
  struct Outcome {
    bool failed = false;
    bool cancelled = false;
    QString text;
  };
  void report();

  QThread* worker_ = nullptr;
  std::shared_ptr<Outcome> outcome_;
  std::atomic<bool> cancel_requested_{false};
};

}  // namespace dorv::desktop
