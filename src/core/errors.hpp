#pragma once
// Error kinds that cross layers. Each carries the name under which failure
// reports and the Python layer show it.
#include <stdexcept>
#include <string>

namespace dorv::core {

// A name looked up in a mapping that does not hold it.
class KeyError : public std::out_of_range {
 public:
  explicit KeyError(const std::string& key) : std::out_of_range(key), key_(key) {}
  // A message that also says where the key was missing.
  KeyError(const std::string& key, const std::string& message) : std::out_of_range(message), key_(key) {}
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

// An argument of the wrong kind.
class TypeError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// An argument of the right kind with a bad value.
class ValueError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A refusal of the system itself, with one of its message texts.
class DorvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The name a failure report gives an error: "KeyError", "DorvError", ...
std::string error_name(const std::exception& error);

}  // namespace dorv::core
