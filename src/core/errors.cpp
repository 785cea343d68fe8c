#include "core/errors.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

namespace dorv::core {

// The JSON library's error types are shared by all its value types.
std::string error_name(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->kind();
  if (dynamic_cast<const nlohmann::json::parse_error*>(&error)) return "JSONDecodeError";
  if (dynamic_cast<const nlohmann::json::exception*>(&error)) return "JSONError";
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&error)) return "OSError";
  if (dynamic_cast<const std::system_error*>(&error)) return "OSError";
  if (dynamic_cast<const std::invalid_argument*>(&error)) return "ValueError";
  return "Exception";
}

}  // namespace dorv::core
