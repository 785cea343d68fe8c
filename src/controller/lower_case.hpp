#pragma once
// Unicode lower case without a GUI toolkit: the sort key of names shown in
// the desktop's tree.
#include <string>
#include <string_view>

namespace dorv::controller {

// Every code point of UTF-8 `text` in lower case (Unicode's full mapping,
// without the context rules: a final capital sigma becomes "σ"). A byte that
// starts no valid sequence becomes U+FFFD; a leading byte-order mark is left out.
std::string unicode_lower(std::string_view text);

}  // namespace dorv::controller
