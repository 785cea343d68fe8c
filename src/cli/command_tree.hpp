#pragma once
// The commands and options of the program as the parser declares them, read
// back at run time for shell completion and the manual pages, so a command
// added to make_commands appears in both by itself.
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace dorv::cli {

// What a shell offers for an option's value or a positional argument.
enum class ValueCompletion {
  none,     // a flag
  nothing,  // a free value (--preload MODULES, a NAME)
  folders,  // -r,--root and DIR values
  files,    // PATH values and path arguments
  choices,  // the option's fixed set (a CLI::IsMember check)
};

struct OptionInfo {
  std::vector<std::string> names;  // "-r", "--root"; a positional's name alone
  bool positional = false;
  std::string value_name;  // "TEXT", "[DIR]"; empty for a flag
  bool value_optional = false;
  bool required = false;  // a positional that must be given
  bool repeated = false;  // a positional that takes several values
  std::string help;
  ValueCompletion completion = ValueCompletion::none;
  std::vector<std::string> choices;
};

struct CommandInfo {
  std::string name;  // "run"; "dorv" for the program
  std::string path;  // "dorv container make"
  std::string help;
  std::string footer;
  std::vector<OptionInfo> options;  // the shown ones, in declaration order, --help first
  std::vector<CommandInfo> commands;
};

// A check that lets every value through and names `choices` for completion
// and the manual pages, for an option whose value is refused later with a
// message of its own (--executor names the registered back-ends).
CLI::Validator offered_choices(const std::vector<std::string>& choices);

// The shown commands and options below `app` (hidden ones, in the group "",
// are left out).
CommandInfo describe_commands(const CLI::App& app);

// The "Usage:" line's part after the path: "[OPTIONS] PATH", "[OPTIONS] SUBCOMMAND",
// "[OPTIONS] CONTAINER SCRIPT...", "[OPTIONS] [COMMAND...]".
std::string usage_arguments(const CommandInfo& command);

// The names in the form a help text shows them: "-r, --root TEXT".
std::string option_label(const OptionInfo& option);

}  // namespace dorv::cli
