#pragma once
// A JSON error with a message of the controller's own: it is caught together
// with the JSON reader's errors (same base) and shows exactly its text.
#include <string>

#include "core/errors.hpp"
#include "core/json.hpp"

namespace dorv::controller {

class JsonError : public core::Json::exception, public core::Error {
 public:
  explicit JsonError(const std::string& message)
      : core::Json::exception(0, message.c_str()), core::Error("JSONError") {}
  const char* what() const noexcept override { return core::Json::exception::what(); }
};

}  // namespace dorv::controller
