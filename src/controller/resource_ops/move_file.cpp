/*
 * Brings an Asset's data file into place in a way that can be undone. The DataFilePlacement
 * constructor resolves both paths, refuses a foreign file at the target, then renames or copies
 * and notes in done_ what it did. A caller writes the Asset next and calls commit(); if it leaves
 * before that, the destructor reads done_ and puts things back.
 */
#include "controller/resource_ops/move_file.hpp"

#include <filesystem>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops/file_copy.hpp"
#include "core/paths.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
  std::error_code ignored;
  // Links are not followed, so a dangling link at the target also counts as something that is
  // there.
  return fs::exists(fs::symlink_status(path, ignored));
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  // A failed comparison gives false, so two paths that can't be compared are treated as different
  // files.
  return fs::equivalent(a, b, ignored);
}

}  // namespace

std::optional<std::string> calculate_asset_file_path(const std::optional<std::string>& file, PathType path_type,
                                                     const std::string& parent, const std::string& root) {
  if (!file || file->empty()) return std::nullopt;
  return convert_path_to_type(*file, path_type, parent, root);
}

std::string prefix_path_if_needed(const std::string& path, core::Os os) { return core::long_path(path, os); }

void refuse_replacing_other_file(const std::string& source, const std::string& target, MoveAssetFile move) {
  if (move == MoveAssetFile::false_) return;
  // A missing source fails in the move itself, with the file system's error.
  const fs::path source_path = core::path_from_utf8(source);
  const fs::path target_path = core::path_from_utf8(target);
  if (present(target_path) && present(source_path) && !same_file(source_path, target_path)) {
    throw DorvError("Can not " + std::string(enum_name(move)) + " " + source + " to " + target +
                    ": a different file is already there.");
  }
}

DataFilePlacement::DataFilePlacement(const std::string& file, const std::string& to, const std::string& asset_id,
                                     const std::string& root, MoveChoice move) {
  const MoveAssetFile how = move.member();
  if (how == MoveAssetFile::false_) return;
  auto source = calculate_asset_file_path(file, PathType::absolute, asset_id, root);
  auto target = calculate_asset_file_path(to, PathType::absolute, asset_id, root);
  if (!source || !target) return;
  const std::string from_text = prefix_path_if_needed(*source);
  const std::string into_text = prefix_path_if_needed(*target);
  const fs::path from = core::path_from_utf8(from_text);
  const fs::path into = core::path_from_utf8(into_text);
  refuse_replacing_other_file(from_text, into_text, how);
  // done_ stays at nothing here. Were it set to copied, the destructor would remove the target,
  // which is the source file itself.
  if (present(into) && same_file(from, into)) return;
  source_ = from;
  target_ = into;
  if (how == MoveAssetFile::move) {
    // True from rename_or_copy means the file was copied and the source still exists; then undoing
    // means removing the copy, not renaming back. done_ is set after the call, and if the call
    // throws, the destructor does not run for the unfinished object.
    remove_source_ = rename_or_copy(from, into);
    done_ = remove_source_ ? Done::copied : Done::renamed;
  } else {
    copy_path(from, into);
    done_ = Done::copied;
  }
}

void DataFilePlacement::commit() {
  if (done_ == Done::nothing) return;
  // Cleared before the removal: if remove_all throws halfway through the source, the destructor
  // must not delete the target as well, which is then the one complete copy.
  done_ = Done::nothing;
  if (remove_source_) fs::remove_all(source_);
}

DataFilePlacement::~DataFilePlacement() {
  // The error_code overloads keep file system errors from throwing, since an exception leaving a
  // destructor ends the program.
  std::error_code ignored;
  if (done_ == Done::renamed) fs::rename(target_, source_, ignored);
  else if (done_ == Done::copied) fs::remove_all(target_, ignored);
}

void move_file_by_type(const std::string& file, const std::string& to, const std::string& asset_id,
                       const std::string& root, MoveChoice move) {
  DataFilePlacement(file, to, asset_id, root, move).commit();
}

}  // namespace dorv::controller
