#pragma once
// Moving or copying an Asset's data file into place.
#include <filesystem>
#include <optional>
#include <string>

#include "controller/enums.hpp"
#include "controller/resource_ops/choices.hpp"
#include "core/paths.hpp"

namespace dorv::controller {

// The file path in the given form relative to `parent` or the root; absent
// for an absent or empty file.
std::optional<std::string> calculate_asset_file_path(const std::optional<std::string>& file,
                                                     PathType path_type = PathType::relative,
                                                     const std::string& parent = "", const std::string& root = "");

// Moves or copies `file` to `to`, both resolved against the Asset folder (or
// the root for the root form); nothing for `false` or an empty file. A
// different file already at the target is never replaced: DorvError naming
// both paths, before anything changes. Moving a file onto itself, or copying
// it there, does nothing.
void move_file_by_type(const std::string& file, const std::string& to, const std::string& asset_id,
                       const std::string& root, MoveChoice move = MoveAssetFile::move);

// DorvError naming the Asset when another Asset of the project records
// `source` (an absolute path) as its data file, or a file inside it, or a
// folder holding it: moving it would take that Asset's data away. The project
// is the one under `root`, or the one `asset_id` belongs to when `root` is
// empty; the Asset in `asset_id` itself does not count.
void refuse_moving_other_assets_file(const std::string& source, const std::string& asset_id, const std::string& root);

// move_file_by_type in two steps, so that writing the Asset file comes
// between them: the constructor brings the data file into place (a copy
// complete under its own name, or a rename); until commit() the destructor
// undoes it (a rename back, the copy removed). A move of another Asset's
// data file is refused (refuse_moving_other_assets_file). commit() removes the source of
// a move that had to copy across file systems: the source is never touched
// before the Asset that records the copy is written.
class DataFilePlacement {
 public:
  DataFilePlacement(const std::string& file, const std::string& to, const std::string& asset_id,
                    const std::string& root, MoveChoice move = MoveAssetFile::move);
  ~DataFilePlacement();
  DataFilePlacement(const DataFilePlacement&) = delete;
  DataFilePlacement& operator=(const DataFilePlacement&) = delete;
  void commit();

 private:
  enum class Done { nothing, renamed, copied };
  std::filesystem::path source_;
  std::filesystem::path target_;
  Done done_ = Done::nothing;
  bool remove_source_ = false;
};

// On Windows, a path of 256 characters or more gets the long-path prefix.
std::string prefix_path_if_needed(const std::string& path, core::Os os = core::host_os());

// The refusal of move_file_by_type on its own, for callers that check before
// writing anything.
void refuse_replacing_other_file(const std::string& source, const std::string& target, MoveAssetFile move);

}  // namespace dorv::controller
