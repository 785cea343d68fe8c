#include "controller/resource_ops/exclude_duplicate.hpp"

#include <QDir>
#include <QFile>
#include <QString>
#include <filesystem>
#include <vector>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_files.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"
#include "controller/resource_ops/file_copy.hpp"
#include "controller/resource_ops/ids.hpp"
#include "controller/resource_ops/reading.hpp"
#include "core/paths.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

namespace {

void move_to_trash(const std::string& path) {
  const std::string refusal = "Could not move " + path + " to the trash.";
  QString in_trash;
  if (!QFile::moveToTrash(QString::fromStdString(path), &in_trash)) throw DorvError(refusal);
  if (QDir::isRelativePath(in_trash)) {
    // Qt 6.4, finding no trash folder, reports success after moving the item
    // to "files" under the working folder (its record to "info"). Put it back.
    const fs::path landed = fs::absolute(core::path_from_utf8(in_trash.toStdString()));
    fs::rename(landed, core::path_from_utf8(path));
    std::error_code ignored;
    fs::remove(fs::absolute("info") / (core::utf8_from_path(landed.filename()) + ".trashinfo"), ignored);
    throw DorvError(refusal);
  }
}

// Below the top folder: every folder holding an Asset file goes, whole.
void remove_asset_folders(const fs::path& folder) {
  std::vector<fs::path> subfolders;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (fs::is_directory(entry.symlink_status())) subfolders.push_back(entry.path());
  }
  for (const auto& sub : subfolders) {
    if (fs::is_regular_file(sub / resource_file_name(Resource::asset))) fs::remove_all(sub);
    else remove_asset_folders(sub);
  }
}

}  // namespace

void exclude_tree(const std::string& id, bool delete_tree) {
  if (resource_type(id) != Resource::container) throw DorvError(id + " is not a Container.");
  if (delete_tree) {
    move_to_trash(id);
    return;
  }
  const fs::path folder = core::path_from_utf8(id);
  fs::rename(folder / resource_file_name(Resource::container), folder / "_container-removed.json");
  fs::rename(folder, core::path_from_utf8(get_next_id(id + "-removed")));
}

std::string duplicate_tree(const std::string& root, bool remove_assets) {
  Json properties = parse_resource_file(join_path(root, resource_file_name(Resource::container)));
  if (!properties.is_object()) throw DorvError(root + " does not hold a Container object.");
  const Json name = properties.value("name", Json(nullptr));
  const std::string base = name.is_string() ? name.get<std::string>() : name.is_null() ? "" : name.dump();
  properties["name"] = base + " (copy)";
  const std::string id = get_id(parent_path(root), std::nullopt, properties);
  copy_tree_keeping_times(core::path_from_utf8(root), core::path_from_utf8(id));
  to_container(id, properties);
  if (remove_assets) remove_asset_folders(core::path_from_utf8(id));
  return id;
}

}  // namespace dorv::controller
