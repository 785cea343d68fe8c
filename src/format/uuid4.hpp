#pragma once
// Random (version 4) UUIDs, for names that only need to be unique.
#include <string>

namespace dorv::format {

// A new version-4 UUID in its 36-character text form (lower-case hex with
// hyphens, for example 1b4e28ba-2fa1-41d2-883f-0016d3cca427).
std::string new_uuid4();

}  // namespace dorv::format
