#pragma once
// A JSON error with a message of the controller's own: it is caught together
// with the JSON reader's errors (same base) and shows exactly its text.
#include <string>

#include "core/json.hpp"

namespace dorv::controller {

class JsonError : public core::Json::exception {
 public:
  explicit JsonError(const std::string& message) : core::Json::exception(0, message.c_str()) {}
};

}  // namespace dorv::controller
