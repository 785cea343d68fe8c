#pragma once
// Computes each Container's status on a worker thread, with the same code as
// `dorv status` (what `run --changed` would run and why), and the end of its
// last run from the project's kept logs; a project file that cannot be read
// makes its Container out of date ("cannot be read") and leaves the others'
// status as it is. The result arrives on `ready`, in the thread the worker
// lives in. A refresh asked for while one is under way replaces it: only the
// latest result arrives.
#include <QObject>
#include <QString>
#include <memory>

#include "desktop/analysis/run_status.hpp"

namespace dorv::desktop {

// The whole computation, on the calling thread.
StatusSnapshot compute_status(const QString& root);

class StatusWorker : public QObject {
  Q_OBJECT

 public:
  explicit StatusWorker(QObject* parent = nullptr);
  ~StatusWorker() override;

  void refresh(const QString& root);
  // As refresh, or once the reads under way have ended when there are any:
  // asked for again and again (a file written to without pause), each would
  // replace the last and none would arrive.
  void refresh_when_free(const QString& root);
  bool busy() const;

 signals:
  void ready(const dorv::desktop::StatusSnapshot& snapshot);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  // The root of a refresh waiting for the reads under way.
  QString waiting_;
};

}  // namespace dorv::desktop

Q_DECLARE_METATYPE(dorv::desktop::StatusSnapshot)
