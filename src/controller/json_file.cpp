#include "controller/json_file.hpp"

#include <system_error>

#include "controller/values/json_error.hpp"
#include "core/errors.hpp"

namespace dorv::controller {

namespace {

// std::system_error appends ": {reason}" to its text; take it off to re-wrap.
std::string without_reason(const std::system_error& error) {
  std::string text = error.what();
  const std::string reason = ": " + error.code().message();
  if (text.size() >= reason.size() && text.compare(text.size() - reason.size(), reason.size(), reason) == 0) {
    text.erase(text.size() - reason.size());
  }
  return text;
}

}  // namespace

core::Json parse_json_file(const std::string& path, bool prefix_read_errors) {
  const std::string prefix = "[" + path + "] ";
  std::string text;
  try {
    text = core::read_file(path);
  } catch (const std::system_error& error) {
    if (!prefix_read_errors) throw;
    throw core::OsError(error.code(), prefix + without_reason(error));
  }
  try {
    return core::parse_json(text, path);
  } catch (const core::Json::exception& error) {
    throw JsonError(prefix + error.what());
  }
}

}  // namespace dorv::controller
