#include "desktop/analysis/in_process_runner.hpp"

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "analysis/backend_options.hpp"
#include "analysis/run_function.hpp"
#include "analysis/run_journal.hpp"
#include "analysis/run_lock.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "desktop/analysis/analysis_log.hpp"
#include "desktop/analysis/in_process_stop.hpp"
#include "format/edit_lock.hpp"
#include "format/probe.hpp"
#include "runners/runner_multithread.hpp"

namespace dorv::desktop {

namespace {
QString error_kind(const std::exception& error) {
  if (auto known = dynamic_cast<const core::Error*>(&error)) return QString::fromUtf8(known->kind());
  return QStringLiteral("Error");
}

// The project whose state a run below it records, and whose run lock it
// holds: found as the command line finds it.
std::string project_of(const std::string& root) {
  return core::utf8_from_path(
      format::project_root_of(std::filesystem::absolute(core::path_from_utf8(root)).lexically_normal()));
}

// The run as `dorv run` makes it for these choices: every scope records.
void run_recorded(const std::string& root, const RunChoices& choices) {
  const std::string project = project_of(root);
  const auto lock = analysis::RunLock::try_take(project);
  if (!lock) {
    const long holder = analysis::RunLock::holder(project);
    throw core::DorvError("Another recording run is in progress on " + project + " (pid " +
                          (holder > 0 ? std::to_string(holder) : std::string("unknown")) + ").");
  }
  analysis::JournalOptions options;
  options.changed = choices.scope == RunScope::changed;
  options.record = true;
  options.keep_going = choices.keep_going;
  auto journal = std::make_shared<analysis::RunJournal>(options);
  analysis::RunSettings settings = InProcessRunner::run_settings();
  settings.control = journal;
  runners::RunOptions run_options;
  // Failures are counted by the journal, which holds back what sits above them.
  run_options.ignore_errors = choices.keep_going;
  runners::runner_multithread::MultithreadOptions pool;
  pool.workers = runners::runner_multithread::default_pool_size;
  try {
    analysis::run(root, run_options, analysis::BackendOptionsOf<runners::runner_multithread::MultithreadOptions>(pool),
                  settings);
  } catch (...) {
    // The evaluation's failure is the one to report, not a later one of the bookkeeping.
    try {
      journal->finish();
    } catch (const std::exception&) {
    }
    throw;
  }
  journal->finish();
  const analysis::RunSummary summary = journal->summary();
  if (summary.failed > 0) throw core::DorvError(analysis::summary_line(summary));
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
  if (worker_ != nullptr) {
    worker_->wait();
    delete worker_;
  }
}

void InProcessRunner::run(const QString& root, const RunChoices& choices) {
  if (worker_ != nullptr) throw std::logic_error("An in-process analysis is already running.");
  qCDebug(analysisLog) << "Attempting native runner.";
  cancel_requested_ = false;
  auto outcome = std::make_shared<Outcome>();
  outcome_ = outcome;
  const std::string path = root.toStdString();
  worker_ = QThread::create([outcome, path, choices] {
    try {
      run_recorded(path, choices);
    } catch (const runners::runner_multithread::EvaluationCancelled&) {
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
  cancel_requested_ = true;
  request_in_process_stop();
}

void InProcessRunner::report() {
  worker_->wait();
  delete worker_;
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
