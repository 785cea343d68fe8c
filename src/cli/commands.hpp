#pragma once
#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

#include "cli/command.hpp"

namespace dorv::cli {

// Every sub-command of `dorv`, declared on `app`.
std::vector<std::unique_ptr<Command>> make_commands(CLI::App& app);

// The whole program on `app`: its name, description and --version, the
// commands, and the default of every -r,--root (cli/default_root.hpp).
std::vector<std::unique_ptr<Command>> make_program(CLI::App& app);

}  // namespace dorv::cli
