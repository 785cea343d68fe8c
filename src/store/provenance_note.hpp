#pragma once
// What a script that a recording run started tells the run about the Assets
// it made: their folders, the interpreter and the versioned modules it
// imported. The run passes the note's place in the project's .dorv folder
// (DORV_PROVENANCE_NOTE) and writes each Asset's provenance record from it
// once the script has ended. A script run any other way notes nothing.
#include <string>

#include "core/json.hpp"

namespace dorv::store {

inline constexpr const char* run_id_variable = "DORV_RUN_ID";
inline constexpr const char* provenance_note_variable = "DORV_PROVENANCE_NOTE";

// Notes the Asset folder `asset_folder` (absolute) as made by this process;
// nothing without a note to write. The note is written at the script's exit
// (note_modules), below PROJECT/.dorv, unless the project has no .dorv folder:
// a script that ends without its exit handlers (os._exit, a signal) leaves none.
void note_made_asset(const std::string& project_root, const std::string& asset_folder);
// The interpreter that runs the script, told once by the Python package.
void note_interpreter(const std::string& executable, const std::string& version);
// True once an Asset was noted in this process.
bool provenance_noted();
// Adds the modules (name -> [folder, __version__ or null]) and writes the
// note; at the script's exit.
void note_modules(const core::Json& modules);

}  // namespace dorv::store
