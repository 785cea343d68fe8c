/*
 * Runs a project through two entry paths that end in the same evaluator call: one takes typed
 * options, the other JSON keywords that it first turns into typed ones. Both open the database,
 * resolve the script paths against it, let the run control begin if there is one, and only then
 * evaluate. Control and evaluator share that one database and the same resolved options.
 */
#include "analysis/run_function.hpp"

#include <memory>

#include "analysis/evaluator.hpp"
#include "analysis/run_control.hpp"
#include "core/errors.hpp"
#include "runners/logging.hpp"
#include "runners/options.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

namespace rn = runners;

namespace {
// Script paths resolved as the database resolves stored paths.
rn::ScriptSelection resolve_scripts(const store::LocalDB& db, const rn::ScriptSelection& scripts) {
  // No selection passes through as none, meaning every script; an empty list stays an empty list.
  if (!scripts) return scripts;
  std::vector<std::string> resolved;
  for (const auto& path : *scripts) resolved.push_back(db.parse_path(path));
  return resolved;
}
}  // namespace

rn::ScriptSelection script_paths(const core::Json& scripts) {
  rn::check_scripts_option(scripts);
  if (scripts.is_null()) return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& path : scripts) {
    if (!path.is_string()) throw core::TypeError("Parameter scripts must list script paths, not " + path.dump());
    paths.push_back(path.get<std::string>());
  }
  return paths;
}

void run(const std::string& root, const rn::RunOptions& options, const BackendOptions& backend,
         const RunSettings& settings) {
  auto db = std::make_shared<const store::LocalDB>(root);
  if (options.verbose) rn::configure_logging();
  rn::RunOptions resolved = options;
  resolved.scripts = resolve_scripts(*db, options.scripts);
  if (settings.control) settings.control->begin(db, root, resolved);
  evaluator(settings.backend).evaluate(db, root, resolved, backend, settings);
}

void run(const std::string& root, const rn::RunOptions& options, const RunSettings& settings) {
  // Defaults come from the back-end that settings.backend selects, the same lookup the called
  // overload repeats.
  run(root, options, *evaluator(settings.backend).default_options(), settings);
}

void run(const std::string& root, const core::Json& options, const RunSettings& settings) {
  auto db = std::make_shared<const store::LocalDB>(root);
  // Null options act as an empty object, so each lookup below falls back to its default.
  const core::Json keywords = options.is_null() ? core::Json::object() : options;
  rn::RunOptions typed;
  typed.verbose = rn::truthy(rn::get_kwarg("verbose", keywords, false));
  if (typed.verbose) rn::configure_logging();
  typed.scripts = resolve_scripts(*db, script_paths(rn::get_kwarg("scripts", keywords, nullptr)));
  typed.ignore_errors = rn::truthy(rn::get_kwarg("ignore_errors", keywords, false));
  const Evaluator& chosen = evaluator(settings.backend);
  // Built before begin(), so an option that throws here leaves the run control not yet begun.
  std::unique_ptr<BackendOptions> backend = chosen.keyword_options(keywords);
  if (settings.control) settings.control->begin(db, root, typed);
  chosen.evaluate(db, root, typed, *backend, settings);
}

}  // namespace dorv::analysis
