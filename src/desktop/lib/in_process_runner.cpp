/*
 * Runs one analysis on a worker thread and reports its end as exactly one of three signals. run()
 * starts the thread, which writes into a shared Outcome; the queued finished() signal then brings
 * report() to the runner's own thread, where the outcome is read and the worker deleted. A
 * non-null worker_ marks a run as active until report() has cleared it.
 */
#include "desktop/lib/in_process_runner.hpp"

#include <iostream>
#include <stdexcept>

#include "analysis/run_function.hpp"
#include "core/errors.hpp"
#include "desktop/lib/analysis_log.hpp"
#include "desktop/lib/in_process_stop.hpp"
#include "runners/runner_multithread.hpp"

namespace dorv::desktop {

namespace {
// Only the program's own errors carry a kind; other exceptions are labelled "Error".
QString error_kind(const std::exception& error) {
  if (auto known = dynamic_cast<const core::Error*>(&error)) return QString::fromUtf8(known->kind());
  return QStringLiteral("Error");
}
}  // namespace

InProcessRunner::InProcessRunner(QObject* parent) : QObject(parent) {}

analysis::RunSettings InProcessRunner::run_settings() {
  // Named: the build's default back-end may be another one, which would
  // refuse the thread-pool back-end's `multithread` option.
  analysis::RunSettings settings;
  settings.backend = backend;
  return settings;
}

InProcessRunner::~InProcessRunner() {
  // No stop is requested here, so destruction blocks for as long as the evaluation takes unless
  // cancel() was called before.
  if (worker_ != nullptr) {
    worker_->wait();
    delete worker_;
  }
}

void InProcessRunner::run(const QString& root) {
  if (worker_ != nullptr) throw std::logic_error("An in-process analysis is already running.");
  qCDebug(analysisLog) << "Attempting native runner.";
  cancel_requested_ = false;
  auto outcome = std::make_shared<Outcome>();
  outcome_ = outcome;
  const std::string path = root.toStdString();
  // The thread captures the outcome and the path by value and never the runner itself.
  worker_ = QThread::create([outcome, path] {
    try {
      analysis::run(path, core::Json{{"multithread", true}}, InProcessRunner::run_settings());
    } catch (const runners::runner_multithread::EvaluationCancelled&) {
      // Recorded apart from failures, so a cancelled run leaves no error text.
      outcome->cancelled = true;
    } catch (const std::exception& error) {
      outcome->failed = true;
      outcome->text = QString::fromUtf8(error.what());
      const QString trace = error_kind(error) + QStringLiteral(": ") + outcome->text;
      std::cerr << trace.toStdString() << std::endl;
      qCDebug(analysisLog).noquote() << trace;
    }
  });
  // finished() comes from the worker thread; queued, the outcome is read here.
  connect(worker_, &QThread::finished, this, &InProcessRunner::report, Qt::QueuedConnection);
  worker_->start();
}

void InProcessRunner::cancel() {
  if (worker_ == nullptr) return;
  // Set before the stop request: a run that completes or fails meanwhile still ends with
  // terminated().
  cancel_requested_ = true;
  request_in_process_stop();
}

void InProcessRunner::report() {
  worker_->wait();
  delete worker_;
  // Cleared before a signal goes out, so that a connected slot can call run() again at once.
  worker_ = nullptr;
  const Outcome outcome = *outcome_;
  if (outcome.cancelled || cancel_requested_) {
    emit terminated();
  } else if (outcome.failed) {
    emit error(outcome.text);
  } else {
    emit success();
  }
}

}  // namespace dorv::desktop
