#pragma once
// Text from project files (names, types, paths, script output) shown in
// human-readable output: control characters would move the cursor, clear the
// screen or set the window title, so they are shown escaped.
#include <string>
#include <string_view>

namespace dorv::core {

// Tab, line feed and carriage return as \t, \n, \r; other C0 controls, DEL and
// the C1 controls (U+0080 to U+009F) as \xNN or \u00NN; everything else as it is.
std::string escape_controls(std::string_view text);

}  // namespace dorv::core
