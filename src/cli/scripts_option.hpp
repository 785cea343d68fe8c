#pragma once
// The text of `--scripts`, shared by the commands that take it.
#include <string>

#include "core/json.hpp"

namespace dorv::cli {

// Null for an empty text (all scripts). JSON text is read as it always was;
// any other text is one script path, so `--scripts scripts/a.py` works. Text
// that opens a JSON list and is not JSON is refused with UsageError.
core::Json parse_scripts_option(const std::string& text);

}  // namespace dorv::cli
