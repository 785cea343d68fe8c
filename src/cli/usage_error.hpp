#pragma once
// A command line the program cannot act on: the program prints the message
// and the command's usage line and ends with status 2, as parse errors do.
#include <stdexcept>
#include <string>

#include "core/errors.hpp"

namespace dorv::cli {

class UsageError : public core::ErrorOn<std::invalid_argument> {
 public:
  explicit UsageError(const std::string& message) : ErrorOn("UsageError", message) {}
};

}  // namespace dorv::cli
