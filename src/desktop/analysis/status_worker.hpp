#pragma once
// Computes each Container's status on a worker thread, with the same code as
// `dorv status` (what `run --changed` would run and why), and the end of its
// last run from the project's kept logs; a project file that cannot be read
// makes its Container out of date ("cannot be read") and leaves the others'
// status as it is. The result arrives on `ready`, in the thread the worker
// lives in. A refresh asked for while one is under way replaces it: only the
// latest result arrives. Between computations the worker keeps the loaded
// project (until told that its object files changed; a small one only) and the
// run state (while its file is unchanged), so a status read again after a
// data file changed reads only the files.
#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>

#include "analysis/run_state.hpp"
#include "desktop/analysis/run_status.hpp"
#include "store/local.hpp"

namespace dorv::desktop {

// What one computation keeps for the next one of the same root.
struct StatusCache {
  // A project of more Containers is not kept between reads: held for the
  // window's life, it would cost more memory than reading it again costs time.
  static constexpr std::size_t max_kept_containers = 20000;

  std::string root;
  std::shared_ptr<const store::LocalDB> db;
  std::shared_ptr<const analysis::RunState> state;
  // The state file's size and time when `state` was read.
  std::string state_stamp;
  // Projects loaded by the computations that used this cache.
  int loads = 0;
};

// The whole computation, on the calling thread.
StatusSnapshot compute_status(const QString& root);
// The same with what `cache` kept from the last one, which it then keeps.
StatusSnapshot compute_status(const QString& root, StatusCache& cache);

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
  // The project's object files changed (its tree was read again): the next
  // computation loads it anew.
  void project_changed();
  // How many times the computations loaded a project.
  int loads() const;

 signals:
  void ready(const dorv::desktop::StatusSnapshot& snapshot);
  // A computation started with none under way, or the last one ended.
  void busyChanged(bool busy);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  // The root of a refresh waiting for the reads under way.
  QString waiting_;
};

}  // namespace dorv::desktop

Q_DECLARE_METATYPE(dorv::desktop::StatusSnapshot)
