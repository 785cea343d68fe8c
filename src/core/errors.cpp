#include "core/errors.hpp"

#include <filesystem>
#include <system_error>

#include "core/json.hpp"
#include "core/regex.hpp"

namespace dorv::core {

std::string error_name(const std::exception& error) {
  if (dynamic_cast<const KeyError*>(&error)) return "KeyError";
  if (dynamic_cast<const TypeError*>(&error)) return "TypeError";
  if (dynamic_cast<const ValueError*>(&error)) return "ValueError";
  if (dynamic_cast<const DorvError*>(&error)) return "DorvError";
  if (dynamic_cast<const Json::parse_error*>(&error)) return "JSONDecodeError";
  if (dynamic_cast<const Json::exception*>(&error)) return "JSONError";
  if (dynamic_cast<const RegexError*>(&error)) return "RegexError";
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&error)) return "OSError";
  if (dynamic_cast<const std::system_error*>(&error)) return "OSError";
  if (dynamic_cast<const std::invalid_argument*>(&error)) return "ValueError";
  return "Exception";
}

}  // namespace dorv::core
