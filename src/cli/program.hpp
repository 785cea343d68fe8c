#pragma once
#include <CLI/CLI.hpp>

namespace dorv::cli {

// Parses the command line and runs the chosen command. A failure writes the
// failure report on standard error and gives status 1; a command-line error
// gives the parser's own status and message.
// Installs the stop policy that ends the program (runners/stop_policy.hpp).
int run_program(CLI::App& app, int argc, char** argv);

}  // namespace dorv::cli
