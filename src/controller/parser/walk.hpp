#pragma once
// How the parser's objects open their folder: one probe by path at the top
// (its errors are the ones the desktop has always shown), then everything
// below through format::OpenFolder, the walk the store's loader uses.
#include <string>
#include <vector>

#include "controller/enums.hpp"
#include "format/folder_listing.hpp"
#include "format/open_folder.hpp"

namespace dorv::controller {

struct OpenedResource {
  Resource kind;
  format::OpenFolder folder;
  // A Container's full listing; an Asset's object files and notes folder.
  format::FolderListing listing;
};

// The resource folder `id`: DorvError "{id} is not a Dorv resource." when it
// holds no resource file, DorvError "More than one resource type found."
// when it holds both.
OpenedResource open_resource(const std::string& id);

// The folder `id` opened, whatever it holds.
format::OpenFolder open_folder(const std::string& id);

// The real folders from a Container up to the project's root, to tell a link
// back up the tree: the folders of `ancestor_ids` that can still be looked at.
std::vector<format::FolderIdentity> folder_chain(const std::vector<std::string>& ancestor_ids);

}  // namespace dorv::controller
