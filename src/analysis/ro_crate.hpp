#pragma once
// A project (or one subtree) as an RO-Crate 1.1 research object: the
// Containers as Datasets, Assets as Files with their metadata, scripts as
// SoftwareSourceCode and each provenance record as a CreateAction with its
// instrument, objects and result, in ro-crate-metadata.json (JSON-LD).
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/json.hpp"

namespace dorv::analysis {

struct CrateOptions {
  std::string root;            // the Container whose subtree is exported
  std::filesystem::path out;   // the crate's folder
  bool metadata_only = false;  // only ro-crate-metadata.json, naming the files where they are
  bool hard_link = false;      // data files hard-linked where the file system allows, else copied
};

struct CrateSummary {
  std::size_t datasets = 0;
  std::size_t files = 0;
  std::size_t scripts = 0;
  std::size_t actions = 0;
};

// Writes the crate. With files, `out` must not exist or be an empty folder
// outside the subtree; it is made whole or not at all. DorvError naming the
// folder otherwise.
CrateSummary export_ro_crate(const CrateOptions& options);

// The name of the crate's metadata file.
inline constexpr const char* crate_metadata_name = "ro-crate-metadata.json";

}  // namespace dorv::analysis
