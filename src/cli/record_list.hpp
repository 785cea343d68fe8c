#pragma once
// The lists of records `tree --json` and `find --json` write: each object
// indented as if it stood two levels deep, handed to the stream in large
// pieces so that a big project is never held as one string.
#include <ostream>
#include <string>
#include <vector>

#include "store/local.hpp"

namespace dorv::cli {

// Writes `buffer` to `out` once it holds a megabyte or more.
void flush_if_large(std::string& buffer, std::ostream& out);

// "[\n        {...},\n        {...}\n    ]" ("[]" when empty), keys in order.
void append_records(const std::vector<store::LocalCollection::ObjectPtr>& objects, std::string& buffer,
                    std::ostream& out);

}  // namespace dorv::cli
