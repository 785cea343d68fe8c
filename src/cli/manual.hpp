#pragma once
// The manual pages: dorv(1) and one dorv-<command>(1) per command, made from
// the parser's command definitions (cli/command_tree.hpp) and the hand-written
// description and examples of cli/manual_texts.cpp. `dorv help COMMAND` shows
// a page as text; the build writes every page in roff (`dorv help --roff`).
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/command_tree.hpp"

namespace dorv::cli {

// A line of an EXAMPLES, ENVIRONMENT or EXIT STATUS section and what it means.
struct ManualItem {
  const char* term;
  const char* meaning;
};

// What no command definition says: a command's description (paragraphs
// separated by an empty line) and its examples.
struct ManualText {
  const char* command;  // "run"; "dorv" for the program
  const char* description;
  std::vector<ManualItem> examples;
  std::vector<ManualItem> environment;
  std::vector<ManualItem> exit_status;
};

// The hand-written texts, one entry per command (cli/manual_texts.cpp).
const std::vector<ManualText>& manual_texts();

// The page names: "dorv", then "dorv-<command>" for each shown command.
std::vector<std::string> manual_page_names(const CommandInfo& program);

// The page of `command` ("run", "dorv-run", or "dorv"/"" for the program) as
// roff or as plain text; a UsageError for a command that does not exist.
std::string manual_roff(const CommandInfo& program, const std::string& command);
std::string manual_text(const CommandInfo& program, const std::string& command);

class HelpCommand : public Command {
 public:
  explicit HelpCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::vector<std::string> command_;
  bool roff_ = false;
  bool list_ = false;
};

}  // namespace dorv::cli
