// `dorv` with the run command of a chosen back-end, so tests cover both
// back-ends' command lines whatever the build's choice:
//   dorv_run_fixture multithread|async run [OPTIONS]
#include <cstring>
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/program.hpp"
#include "cli/run_command.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: dorv_run_fixture multithread|async run [OPTIONS]\n";
    return 2;
  }
  const auto backend = std::strcmp(argv[1], "async") == 0 ? dorv::cli::Backend::async : dorv::cli::Backend::multithread;
  CLI::App app{"Run fixture", "dorv"};
  app.require_subcommand(1);
  dorv::cli::Run run(app.add_subcommand("run", "Run the analysis scripts."), backend);
  return dorv::cli::run_program(app, argc - 1, argv + 1);
}
