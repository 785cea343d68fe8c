#pragma once
// The two evaluators bound to a project folder: each holds a loaded local
// database and registers the local hooks at construction.
#include <memory>

#include "runners/runner_async.hpp"
#include "runners/runner_multithread.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

class LocalRunner final : public runners::runner_async::Runner {
 public:
  explicit LocalRunner(std::shared_ptr<const store::LocalDB> db);
  const store::LocalDB& db() const { return *db_; }

 private:
  std::shared_ptr<const store::LocalDB> db_;
};

class LocalRunnerMultithread final : public runners::runner_multithread::Runner {
 public:
  explicit LocalRunnerMultithread(std::shared_ptr<const store::LocalDB> db);
  const store::LocalDB& db() const { return *db_; }

 private:
  std::shared_ptr<const store::LocalDB> db_;
};

}  // namespace dorv::analysis
