// `dorv` with the run command of a chosen back-end, so tests cover both
// back-ends' command lines whatever the build's choice:
//   dorv_run_fixture multithread|async run [OPTIONS]
// DORV_TEST_KILL_GRACE_MS in the environment shortens the time a script
// asked to end gets before SIGKILL.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/program.hpp"
#include "cli/run_command.hpp"
#include "runners/running_scripts.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: dorv_run_fixture multithread|async run [OPTIONS]\n";
    return 2;
  }
  if (const char* grace = std::getenv("DORV_TEST_KILL_GRACE_MS")) {
    dorv::runners::set_kill_grace(std::chrono::milliseconds(std::atoll(grace)));
  }
  const auto backend = std::strcmp(argv[1], "async") == 0 ? std::string("async") : std::string("multithread");
  CLI::App app{"Run fixture", "dorv"};
  app.require_subcommand(1);
  dorv::cli::Run run(app.add_subcommand("run", "Run the analysis scripts."), backend);
  return dorv::cli::run_program(app, argc - 1, argv + 1);
}
