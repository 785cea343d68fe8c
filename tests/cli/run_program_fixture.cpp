// `dorv` with the run command of a chosen back-end, so tests cover both
// back-ends' command lines whatever the build's choice:
//   dorv_run_fixture multithread|async run [OPTIONS]
// DORV_TEST_KILL_GRACE_MS in the environment shortens the time a script
// asked to end gets before SIGKILL. DORV_TEST_WARM runs every script from a
// warm interpreter (`run --warm`, the staged `dorv` package on PYTHONPATH).
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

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
  std::vector<char*> args(argv + 1, argv + argc);
  std::string warm = "--warm";
  if (std::getenv("DORV_TEST_WARM") != nullptr && args.size() >= 2 && std::strcmp(args[1], "run") == 0) {
    args.insert(args.begin() + 2, warm.data());
#ifdef DORV_PYTHON_STAGING
    const char* path = std::getenv("PYTHONPATH");
    const std::string staged = std::string(DORV_PYTHON_STAGING) + (path && *path ? std::string(":") + path : "");
    ::setenv("PYTHONPATH", staged.c_str(), 1);
#endif
  }
  CLI::App app{"Run fixture", "dorv"};
  app.require_subcommand(1);
  dorv::cli::Run run(app.add_subcommand("run", "Run the analysis scripts."), backend);
  return dorv::cli::run_program(app, static_cast<int>(args.size()), args.data());
}
