#pragma once
// Base of the command-line commands: each declares its options on its own
// sub-command and registers its run operation as the sub-command's handler.
#include <CLI/CLI.hpp>
#include <exception>

namespace dorv::cli {

// Ends the program with `status` and nothing on standard error: the command
// has said what there was to say on standard output.
class ExitStatus : public std::exception {
 public:
  explicit ExitStatus(int status) : status_(status) {}
  const char* what() const noexcept override { return "exit status"; }
  int status() const { return status_; }

 private:
  int status_;
};

class Command {
 public:
  explicit Command(CLI::App* sub) : sub_(sub) {
    sub_->callback([this] { run(); });
  }
  virtual ~Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Runs the command with the parsed options; the base does nothing.
  virtual void run() {}

  CLI::App* parser() const { return sub_; }

 private:
  CLI::App* sub_;
};

}  // namespace dorv::cli
