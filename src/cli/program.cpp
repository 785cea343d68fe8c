#include "cli/program.hpp"

#include <iostream>

#include "cli/failure_report.hpp"

namespace dorv::cli {

int run_program(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::cout.flush();
    write_failure_report(std::cerr, e);
    return 1;
  }
  std::cout.flush();
  return 0;
}

}  // namespace dorv::cli
