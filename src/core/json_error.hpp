#pragma once
// The JSON reader's parse error as one of ours: still a Json::parse_error
// (for code that catches the library's type) and a core::Error.
#include "core/errors.hpp"
#include "core/json.hpp"

namespace dorv::core {

class JsonParseError : public ErrorOn<Json::parse_error> {
 public:
  explicit JsonParseError(const Json::parse_error& error) : ErrorOn("JSONDecodeError", error) {}
};

}  // namespace dorv::core
