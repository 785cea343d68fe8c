#pragma once
// Files a reporting load could not read (store::UnreadableFiles::report) as
// reasons in a status: the Container a bad file counts against would run
// with a tree read only in part, so it is out of date, and so is every
// Container above it; the rest of the status stands as computed.
#include <string_view>
#include <vector>

#include "store/local.hpp"

namespace dorv::analysis {

struct ContainerStatus;

// The reason kind of a Container holding a file that cannot be read.
inline constexpr std::string_view cannot_be_read = "cannot be read";

// Gives each Container of `statuses` (finishing order: children first) that a
// file of `db.unreadable()` counts against the reason {"cannot be read",
// "FILE: REASON"}, FILE relative to the project root when below it, the
// first such file of the load when it holds several; this reason comes before
// any other. A Container above one out of date that had no reason of its own
// gets "child out of date". Files counted against no Container of `statuses`
// (outside the tree asked about) change nothing.
void add_unreadable_reasons(const store::LocalDB& db, std::vector<ContainerStatus>& statuses);

}  // namespace dorv::analysis
