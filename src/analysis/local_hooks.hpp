#pragma once
// The hooks that bind an evaluator to a project folder through a loaded
// local database.
#include <memory>

#include "runners/hooks.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

// The Container with that id (normalised lexically), as its mapping view;
// DorvError "Could not find Container at {id}." with the normalised id.
runners::GetContainer local_get_container(std::shared_ptr<const store::LocalDB> db);

// (path, path): the database's root joined with the script and normalised;
// an absolute script path stays itself.
runners::GetScriptInfo local_get_script_info(std::shared_ptr<const store::LocalDB> db);

// `get_container` with the children of the Container `root` left out, so
// an evaluation from there runs its own scripts only.
runners::GetContainer without_children_of(const std::string& root, runners::GetContainer get_container);

}  // namespace dorv::analysis
