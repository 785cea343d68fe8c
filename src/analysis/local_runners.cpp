/*
 * Binds both runner types to a loaded database by filling their two lookup hooks at construction.
 */
#include "analysis/local_runners.hpp"

#include "analysis/local_hooks.hpp"

namespace dorv::analysis {

LocalRunner::LocalRunner(std::shared_ptr<const store::LocalDB> db) : db_(std::move(db)) {
  // Uses the member, since the parameter was moved from and is now null.
  hooks().get_container = local_get_container(db_);
  hooks().get_script_info = local_get_script_info(db_);
}

LocalRunnerMultithread::LocalRunnerMultithread(std::shared_ptr<const store::LocalDB> db) : db_(std::move(db)) {
  hooks().get_container = local_get_container(db_);
  hooks().get_script_info = local_get_script_info(db_);
}

}  // namespace dorv::analysis
