#include "cli/program.hpp"

#include <iostream>

#include "cli/command.hpp"
#include "cli/failure_report.hpp"
#include "runners/stop_policy.hpp"

namespace dorv::cli {

int run_program(CLI::App& app, int argc, char** argv) {
  // The program ends itself on a stop: "Wrapping up", then status 0, 130 or by the signal.
  runners::set_stop_policy(runners::wrap_up_and_exit());
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const ExitStatus& e) {
    std::cout.flush();
    return e.status();
  } catch (const std::exception& e) {
    std::cout.flush();
    write_failure_report(std::cerr, e);
    return 1;
  }
  std::cout.flush();
  return 0;
}

}  // namespace dorv::cli
