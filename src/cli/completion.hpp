#pragma once
// `dorv completion bash|zsh|fish`: a completion script for the shell, written
// from the parser's own command definitions (cli/command_tree.hpp).
#include <iostream>
#include <string>

#include "cli/command.hpp"
#include "cli/command_tree.hpp"

namespace dorv::cli {

// The shells a script is written for.
inline constexpr const char* completion_shells[] = {"bash", "zsh", "fish"};

// The script for `shell` (one of completion_shells) over `program`.
std::string completion_script(const CommandInfo& program, const std::string& shell);

class CompletionCommand : public Command {
 public:
  explicit CompletionCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string shell_;
};

}  // namespace dorv::cli
