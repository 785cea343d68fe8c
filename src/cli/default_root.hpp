#pragma once
// The Container a command works on when it is given no -r,--root.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>

namespace dorv::cli {

// The current folder ("." ) when it is a Container; else the nearest
// Container above it (the folder lies in that project); else `dorv_root`
// (DORV_ROOT) when it is set and not empty; else "." again, which the
// command refuses as no Container. The current folder wins over DORV_ROOT so
// that a shell inside one project never works on another by surprise.
std::string default_root(const std::filesystem::path& current, const char* dorv_root);

// Gives every -r,--root option of the commands below `app` that default,
// taken when the command is parsed (so from the working directory and the
// environment of that call).
void apply_default_roots(CLI::App& app);

}  // namespace dorv::cli
