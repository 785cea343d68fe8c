#include "controller/parser/walk.hpp"

#include <filesystem>
#include <system_error>

#include "controller/dorv_error.hpp"
#include "controller/resource_files.hpp"
#include "core/paths.hpp"

namespace dorv::controller {

namespace {

// The folder's path without separators at its end, so that the paths joined
// below it read as a path library joins them.
std::string without_trailing_separators(std::string path) {
  const auto separator = [](char c) { return c == '/' || (core::host_os() == core::Os::windows && c == '\\'); };
  while (path.size() > 1 && separator(path.back()) && path[path.size() - 2] != ':') path.pop_back();
  return path;
}

}  // namespace

OpenedResource open_resource(const std::string& id) {
  const std::optional<Resource> kind = folder_resource_kind(id);
  if (!kind) throw DorvError(id + " is not a Dorv resource.");
  format::OpenFolder folder(without_trailing_separators(id));
  format::FolderListing listing =
      *kind == Resource::container ? folder.list() : folder.probe(format::ObjectFileTest::regular_file);
  return OpenedResource{*kind, std::move(folder), std::move(listing)};
}

format::OpenFolder open_folder(const std::string& id) { return format::OpenFolder(without_trailing_separators(id)); }

std::vector<format::FolderIdentity> folder_chain(const std::vector<std::string>& ancestor_ids) {
  std::vector<format::FolderIdentity> chain;
  for (const std::string& id : ancestor_ids) {
    try {
      chain.push_back(format::folder_identity(core::path_from_utf8(id)));
    } catch (const std::exception&) {
      // Gone: nothing below can lead back into it.
    }
  }
  return chain;
}

}  // namespace dorv::controller
