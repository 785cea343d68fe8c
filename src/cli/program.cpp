/*
 * Runs a whole command line and turns its outcome into an exit status. The commands run inside the
 * parser's parse call, so one chain of catch clauses sees both mistakes in the command line and
 * failures of the work itself. Mistakes go to a common reporter that finds the command concerned,
 * prints its usage and gives 2; other exceptions give 1, unless they carry a status of their own.
 * With JSON requested, errors of both kinds are written as JSON on standard error.
 */
#include "cli/program.hpp"

#include <iostream>
#include <sstream>

#include "cli/command.hpp"
#include "cli/failure_report.hpp"
#include "cli/json_report.hpp"
#include "cli/usage_error.hpp"
#include "runners/stop_policy.hpp"

namespace dorv::cli {

namespace {

// The filter that accepts everything matters: without an argument get_subcommands() gives only the
// commands found on the command line, not all those defined.
std::vector<CLI::App*> all_commands(CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

// The deepest command the parser entered, or the program itself.
CLI::App* chosen_command(CLI::App& app) {
  CLI::App* chosen = &app;
  // Each step goes one level down: for "dorv container add" it passes container and stops at add.
  // When nothing was parsed the loop does not run and the program itself is the answer.
  for (auto parsed = app.get_subcommands(); !parsed.empty(); parsed = parsed.front()->get_subcommands()) {
    chosen = parsed.front();
  }
  return chosen;
}

std::string path_of(const CLI::App& command) {
  std::string path = command.get_name();
  // Names are put in front while climbing, so "add" becomes "container add" and then "dorv
  // container add".
  for (const CLI::App* parent = command.get_parent(); parent; parent = parent->get_parent()) {
    path = parent->get_name() + " " + path;
  }
  return path;
}

// "Usage: dorv run [OPTIONS]": the command's help names the command alone.
std::string usage_line(const CLI::App& command) {
  std::istringstream help(command.help());
  for (std::string line; std::getline(help, line);) {
    if (line.rfind("Usage: ", 0) != 0) continue;
    // "Usage: " is 7 characters long, so the search starts at the command's name and finds the
    // space after it. In "Usage: run [OPTIONS]" that is position 10, and " [OPTIONS]" is kept
    // behind the full path. Without such a space only the path is printed.
    const std::size_t rest = line.find(' ', 7);
    return "Usage: " + path_of(command) + (rest == std::string::npos ? "" : line.substr(rest));
  }
  return "Usage: " + path_of(command);
}

std::string command_names(CLI::App& app) {
  std::string names;
  for (const CLI::App* command : all_commands(app)) names += (names.empty() ? "" : ", ") + command->get_name();
  return names;
}

int usage_error(CLI::App& app, CLI::App& command, const std::exception& error, bool json) {
  // Output already written goes out first, so it comes before the error when both streams share a
  // terminal or file.
  std::cout.flush();
  if (json) {
    write_json_error(std::cerr, error);
    return 2;
  }
  const std::string message = error.what();
  std::cerr << path_of(command) << ": " << message << "\n" << usage_line(command) << "\n";
  // The list helps only where a command name could have been meant: at the program itself or at a
  // command that has subcommands.
  if (&command == &app || !command.get_subcommands([](const CLI::App*) { return true; }).empty()) {
    std::cerr << "Commands: " << command_names(command) << "\n";
  }
  std::cerr << "Run '" << path_of(command) << " --help' for more information.\n";
  std::cerr.flush();
  return 2;
}

}  // namespace

// The stop policy is set before parsing because the commands run during the parse.
int run_program(CLI::App& app, int argc, char** argv) {
  // The program ends itself on a stop: "Wrapping up", then status 0, 130 or by the signal.
  runners::set_stop_policy(runners::wrap_up_and_exit());
  // With --json anywhere, errors are said as one JSON object.
  const bool json = json_requested(argc, argv);
  // A first word that names no command: say so rather than "not expected".
  if (argc > 1 && argv[1][0] != '-') {
    const std::string word = argv[1];
    bool known = false;
    // check_name() also accepts a command's aliases, which comparing with get_name() would reject.
    for (const CLI::App* command : all_commands(app)) known = known || command->check_name(word);
    if (!known) return usage_error(app, app, UsageError("unknown command '" + word + "'"), json);
  }
  try {
    // Help and version requests are exceptions derived from ParseError, so their clauses must come
    // before it or they would be reported as usage errors with status 2. In the same way
    // std::exception has to stay last.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return usage_error(app, *chosen_command(app), e, json);
  } catch (const UsageError& e) {
    return usage_error(app, *chosen_command(app), e, json);
  } catch (const ExitStatus& e) {
    // A command that ends with a chosen status gets no error report here, only its output flushed.
    std::cout.flush();
    return e.status();
  } catch (const std::exception& e) {
    std::cout.flush();
    if (json) {
      write_json_error(std::cerr, e);
    } else {
      write_failure_report(std::cerr, e);
    }
    return 1;
  }
  std::cout.flush();
  return 0;
}

}  // namespace dorv::cli
