#include "analysis/run_function.hpp"

#include <memory>

#include "analysis/evaluator.hpp"
#include "core/errors.hpp"
#include "runners/logging.hpp"
#include "runners/options.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

namespace rn = runners;

namespace {
// Script paths in `scripts` resolved as the database resolves stored paths.
core::Json resolve_scripts(const store::LocalDB& db, const core::Json& scripts) {
  rn::check_scripts_option(scripts);
  if (scripts.is_null()) return scripts;
  core::Json resolved = core::Json::array();
  for (const auto& path : scripts) {
    if (!path.is_string()) throw core::TypeError("Parameter scripts must list script paths, not " + path.dump());
    resolved.push_back(db.parse_path(path.get<std::string>()));
  }
  return resolved;
}
}  // namespace

void run(const std::string& root, const core::Json& options, const RunSettings& settings) {
  auto db = std::make_shared<const store::LocalDB>(root);
  core::Json evaluation_options = options.is_null() ? core::Json::object() : options;
  if (rn::truthy(rn::get_kwarg("verbose", evaluation_options, false))) rn::configure_logging();
  if (evaluation_options.contains("scripts")) {
    evaluation_options["scripts"] = resolve_scripts(*db, evaluation_options["scripts"]);
  }

  evaluator(settings.backend).evaluate(db, root, evaluation_options, settings);
}

}  // namespace dorv::analysis
