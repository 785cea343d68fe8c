/*
 * Tries `--scripts` text as JSON first and falls back to treating it as one path.
 */
#include "cli/scripts_option.hpp"

#include "cli/usage_error.hpp"

namespace dorv::cli {

core::Json parse_scripts_option(const std::string& text) {
  if (text.empty()) return nullptr;
  try {
    return core::parse_json(text, "--scripts");
  } catch (const core::Json::parse_error&) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // `[a.py]` gets here and is refused; `scripts/a.py` becomes `["scripts/a.py"]`.
    if (first != std::string::npos && text[first] == '[') {
      throw UsageError("--scripts takes a JSON list of script paths, for example '[\"root:/scripts/a.py\"]'");
    }
  }
  return core::Json::array({text});
}

}  // namespace dorv::cli
