/*
 * Brings an Asset's data file to its new place by rename or copy, in a way that can be undone
 * until the caller commits. DataFilePlacement resolves both paths, runs the refusals and only then
 * touches the disk; its `done_` state tells the destructor what to take back. Before a move, the
 * project's Containers are walked to find another Asset that records the same data.
 * move_file_by_type is the one-step form, for callers with nothing to do between placing and
 * committing.
 */
#include "controller/resource_ops/move_file.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops/file_copy.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// An error, such as one of the paths not existing, gives false: the two then count as different
// files.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

// Whether `inner` is `outer` or lies inside it, both canonical.
bool within(const fs::path& outer, const fs::path& inner) {
  // Compares whole path components: "/p/data" holds "/p/data/a.csv" because all of the outer path
  // is matched, but not "/p/data2". Equal paths count as within.
  auto [end_outer, end_inner] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  (void)end_inner;
  return end_outer == outer.end();
}

// The data file an Asset file records, as a canonical path; absent when it
// records none or cannot be read (that Asset has nothing to lose here).
std::optional<fs::path> recorded_data_file(const fs::path& asset_file, const std::string& root) {
  std::ifstream in(asset_file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // With exceptions turned off, broken JSON gives a discarded value, which fails the object test
  // below instead of throwing.
  const core::Json content = core::Json::parse(text, nullptr, false);
  if (!content.is_object()) return std::nullopt;
  const auto file = content.find("file");
  if (file == content.end() || !file->is_string() || file->get<std::string>().empty()) return std::nullopt;
  try {
    const std::string absolute =
        absolute_file_path(file->get<std::string>(), core::utf8_from_path(asset_file.parent_path()), root);
    std::error_code error;
    // Resolves links in the part of the path that exists and accepts a missing rest, so a recorded
    // file that is gone still gives a path to compare.
    fs::path resolved = fs::weakly_canonical(core::path_from_utf8(absolute), error);
    if (error) return std::nullopt;
    return resolved;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An unreadable file or a missing name gives an empty string; the refusal message then shows the
// folder alone.
std::string asset_name(const fs::path& asset_file) {
  std::ifstream in(asset_file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const core::Json content = core::Json::parse(text, nullptr, false);
  if (content.is_object() && content.contains("name") && content["name"].is_string()) {
    return content["name"].get<std::string>();
  }
  return {};
}

}  // namespace

void refuse_moving_other_assets_file(const std::string& source, const std::string& asset_id, const std::string& root) {
  std::error_code error;
  // Made canonical as the recorded paths are, since `within` compares text components and would
  // miss the same file reached through a link.
  const fs::path moved = fs::weakly_canonical(core::path_from_utf8(source), error);
  if (error) return;  // a missing source fails in the move itself
  const fs::path top =
      root.empty() ? format::project_root_of(core::path_from_utf8(asset_id)) : core::path_from_utf8(root);
  const std::string root_text = core::utf8_from_path(top);
  const fs::path own = fs::weakly_canonical(core::path_from_utf8(asset_id), error);
  fs::recursive_directory_iterator walk(top, fs::directory_options::skip_permission_denied, error);
  if (error) return;
  // The parser's rule: a project's resources are the folders right inside
  // its Containers, so the walk goes down through Containers only.
  for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
    if (error) return;
    const fs::directory_entry& entry = *walk;
    std::error_code kind_error;
    // Linked folders are left out, so the walk stays in the project's own tree.
    if (entry.is_symlink(kind_error) || !entry.is_directory(kind_error)) continue;
    const fs::path asset_file = entry.path() / format::asset_file_name;
    // Decided before the `continue` lines below, so that it holds for folders they skip too. The
    // folder itself is still examined as an Asset; only its subfolders are passed over.
    if (!fs::is_regular_file(fs::symlink_status(entry.path() / format::container_file_name, kind_error)))
      walk.disable_recursion_pending();
    if (!fs::is_regular_file(fs::symlink_status(asset_file, kind_error))) continue;
    std::error_code same_error;
    // Compared on disk and not by text, so the Asset being edited is recognised however its path
    // is spelled.
    if (!own.empty() && fs::equivalent(entry.path(), own, same_error)) continue;
    const auto used = recorded_data_file(asset_file, root_text);
    // Both directions matter: moving the folder "/p/data" takes away a recorded "/p/data/a.csv",
    // and moving "/p/data/a.csv" takes a piece out of a recorded folder "/p/data".
    if (!used || !(within(moved, *used) || within(*used, moved))) continue;
    const std::string folder = core::utf8_from_path(entry.path());
    const std::string named = asset_name(asset_file);
    throw DorvError("Can not move " + source + ": it is the data file of the Asset " +
                    (named.empty() ? folder : "\"" + named + "\" (" + folder + ")") +
                    ". Copy it instead, or choose another file.");
  }
}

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
  // Source and target being one file is let through, as nothing would be replaced. A dangling link
  // at the target counts as present and is refused.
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
  // An empty path on either side leaves `done_` at nothing, so commit and the destructor have no
  // work.
  if (!source || !target) return;
  const std::string from_text = prefix_path_if_needed(*source);
  const std::string into_text = prefix_path_if_needed(*target);
  const fs::path from = core::path_from_utf8(from_text);
  const fs::path into = core::path_from_utf8(into_text);
  refuse_replacing_other_file(from_text, into_text, how);
  // Without this return, a file placed onto itself could be recorded as a copy, and the destructor
  // would then delete the only one.
  if (present(into) && same_file(from, into)) return;
  // Asked for moves only, since a copy leaves the other Asset's data where it is.
  if (how == MoveAssetFile::move) refuse_moving_other_assets_file(from_text, asset_id, root);
  source_ = from;
  target_ = into;
  if (how == MoveAssetFile::move) {
    // True means the content was copied across file systems and the source still exists. `done_`
    // is set only after the call returns: if it throws, the constructor has not finished, the
    // destructor does not run, and cleaning up is left to the callee.
    remove_source_ = rename_or_copy(from, into);
    done_ = remove_source_ ? Done::copied : Done::renamed;
  } else {
    copy_path(from, into);
    done_ = Done::copied;
  }
}

void DataFilePlacement::commit() {
  if (done_ == Done::nothing) return;
  // Cleared before the removal, so that if remove_all throws, the destructor does not delete the
  // target, which may by then be the only complete copy.
  done_ = Done::nothing;
  if (remove_source_) fs::remove_all(source_);
}

DataFilePlacement::~DataFilePlacement() {
  // Errors are swallowed because a destructor must not throw, least of all while another exception
  // is unwinding.
  std::error_code ignored;
  // A rename is undone by renaming back; a copy is simply removed, since its source is still in
  // place.
  if (done_ == Done::renamed) fs::rename(target_, source_, ignored);
  else if (done_ == Done::copied) fs::remove_all(target_, ignored);
}

void move_file_by_type(const std::string& file, const std::string& to, const std::string& asset_id,
                       const std::string& root, MoveChoice move) {
  // The temporary lives until the end of the statement, so commit runs before its destructor; when
  // the constructor throws, commit is not reached.
  DataFilePlacement(file, to, asset_id, root, move).commit();
}

}  // namespace dorv::controller
