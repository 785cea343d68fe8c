/*
 * Turns whatever exception a script run raised into one report, then prints it or throws it as a
 * ScriptFailure.
 */
#include "runners/default_script_error.hpp"

#include <cstdio>
#include <mutex>

#include "runners/hooks.hpp"
#include "runners/script_command.hpp"
#include "runners/script_failure.hpp"

namespace dorv::runners {

void print_line(const std::string& text) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  // The line feed joins the text before the single write, so lines from several threads stay
  // whole.
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void default_script_error(const std::exception& error, const std::string& script_id, const core::Container& container,
                          bool ignore_errors) {
  ScriptFailure failure = [&] {
    if (auto* script_failure = dynamic_cast<const ScriptFailure*>(&error)) return *script_failure;
    return ScriptFailure(127, failure_command_text(container_id_text(container), script_id), error.what());
  }();
  // The message ends in a line feed and print_line adds another, so a printed report is followed
  // by an empty line.
  std::string message = failure.cmd() + "\n" + failure.output() + "\n";
  if (ignore_errors) {
    print_line(message);
    return;
  }
  failure.set_cmd(std::move(message));
  throw failure;
}

}  // namespace dorv::runners
