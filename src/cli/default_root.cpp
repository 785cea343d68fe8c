/*
 * Chooses the Container for a command that is given no --root. apply_default_roots hangs a
 * callback on each sub-command that has the option, at any depth, and the callback asks
 * default_root just before that command's arguments are parsed.
 */
#include "cli/default_root.hpp"

#include <cstdlib>
#include <system_error>

#include "core/paths.hpp"
#include "format/names.hpp"

namespace dorv::cli {

namespace fs = std::filesystem;

namespace {

bool is_container(const fs::path& folder) {
  std::error_code error;
  // With an error code a folder that cannot be read counts as no Container instead of throwing.
  return fs::is_regular_file(folder / format::container_file_name, error);
}

}  // namespace

std::string default_root(const fs::path& current, const char* dorv_root) {
  if (is_container(current)) return ".";
  for (fs::path folder = current.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (is_container(folder)) return core::utf8_from_path(folder);
    // The top folder is its own parent, so without this the loop would not end.
    if (folder == folder.parent_path()) break;
  }
  if (dorv_root != nullptr && *dorv_root != '\0') return dorv_root;
  return ".";
}

void apply_default_roots(CLI::App& app) {
  // With a filter CLI11 lists the declared sub-commands; the call without one gives those already
  // parsed, none at this point.
  for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (CLI::Option* root = sub->get_option_no_throw("--root")) {
      sub->preparse_callback([root](std::size_t) {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        if (error) return;
        // Set before the arguments are read, so a --root on the command line still replaces it.
        root->default_val(default_root(current, std::getenv("DORV_ROOT")));
        root->default_str("");  // the help shows no default that depends on where it was asked
      });
    }
    apply_default_roots(*sub);
  }
}

}  // namespace dorv::cli
