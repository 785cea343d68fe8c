#pragma once
// Error kinds that cross layers. Each carries the name under which failure
// reports, the Python layer and the desktop show it.
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace dorv::core {

// The one base of every error our code raises, so a caller (a desktop slot)
// catches one type and shows `kind()` with the message. It is not a
// std::exception itself: each error keeps its standard base, so code that
// catches std::invalid_argument or std::system_error still sees it, and
// catching std::exception stays unambiguous.
class Error {
 public:
  virtual ~Error() = default;
  // The message, exactly as raised.
  virtual const char* what() const noexcept = 0;
  // The kind as Python names it: "KeyError", "DorvError", "OSError", ...
  const char* kind() const noexcept { return kind_; }

 protected:
  explicit Error(const char* kind) noexcept : kind_(kind) {}
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;

 private:
  const char* kind_;
};

// An Error on top of the standard exception `Standard`.
template <class Standard>
class ErrorOn : public Standard, public Error {
 public:
  template <class... Args>
  explicit ErrorOn(const char* kind, Args&&... args) : Standard(std::forward<Args>(args)...), Error(kind) {}
  const char* what() const noexcept override { return Standard::what(); }
};

// A name looked up in a mapping that does not hold it.
class KeyError : public ErrorOn<std::out_of_range> {
 public:
  explicit KeyError(const std::string& key) : ErrorOn("KeyError", key), key_(key) {}
  // A message that also says where the key was missing.
  KeyError(const std::string& key, const std::string& message) : ErrorOn("KeyError", message), key_(key) {}
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

// A position outside a sequence.
class IndexError : public ErrorOn<std::out_of_range> {
 public:
  explicit IndexError(const std::string& message) : ErrorOn("IndexError", message) {}
};

// An argument of the wrong kind.
class TypeError : public ErrorOn<std::invalid_argument> {
 public:
  explicit TypeError(const std::string& message) : ErrorOn("TypeError", message) {}
};

// An argument of the right kind with a bad value.
class ValueError : public ErrorOn<std::invalid_argument> {
 public:
  explicit ValueError(const std::string& message) : ErrorOn("ValueError", message) {}
};

// A refusal of the system itself, with one of its message texts.
class DorvError : public ErrorOn<std::runtime_error> {
 public:
  explicit DorvError(const std::string& message) : ErrorOn("DorvError", message) {}
};

// A failure of state rather than argument (a row id no longer held).
class RuntimeError : public ErrorOn<std::runtime_error> {
 public:
  explicit RuntimeError(const std::string& message) : ErrorOn("RuntimeError", message) {}
};

// A failed call to the operating system (reading, writing, the environment);
// a std::system_error, so its text ends with the system's reason.
class OsError : public ErrorOn<std::system_error> {
 public:
  OsError(int code, const std::string& message) : ErrorOn("OSError", code, std::generic_category(), message) {}
  OsError(std::error_code code, const std::string& message) : ErrorOn("OSError", code, message) {}
};

// The name a failure report gives an error: the kind of ours, and "OSError",
// "JSONError", ... for the standard and the JSON library's own.
std::string error_name(const std::exception& error);

}  // namespace dorv::core
