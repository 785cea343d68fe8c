#pragma once
// The error value of a failed script run, worded like the failure reports
// that the desktop parses.
#include <exception>
#include <string>

namespace dorv::runners {

class ScriptFailure : public std::exception {
 public:
  // `returncode` below zero: ended by signal -returncode (POSIX).
  ScriptFailure(int returncode, std::string cmd, std::string output);

  int returncode() const { return returncode_; }
  // "[{container_id}] {command}", or the message that replaced it.
  const std::string& cmd() const { return cmd_; }
  void set_cmd(std::string cmd);
  // Captured bytes: standard error, or both streams combined.
  const std::string& output() const { return output_; }

  // "Command '{cmd}' returned non-zero exit status N." or
  // "Command '{cmd}' died with <Signals.SIGTERM: 15>."
  const char* what() const noexcept override { return text_.c_str(); }
  // The same text with its length: the output in it may hold NUL bytes,
  // where what() would end.
  const std::string& text() const { return text_; }

 private:
  int returncode_;
  std::string cmd_;
  std::string output_;
  std::string text_;
};

// "<Signals.SIGTERM: 15>" for this platform's signal numbers; empty when unknown.
std::string signal_repr(int signal_number);

// Status that a process ended with: its exit status, or minus the signal.
int returncode_of(long long exit_status, int term_signal);

}  // namespace dorv::runners
