#include "cli/failure_report.hpp"

#include <filesystem>

#include "core/errors.hpp"
#include "core/json_error.hpp"
#include "core/paths.hpp"
#include "core/terminal_text.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"
#include "runners/script_failure.hpp"

namespace dorv::cli {
namespace fs = std::filesystem;

std::string shown_file(const std::string& source) {
  std::error_code error;
  const fs::path file = fs::absolute(core::path_from_utf8(source), error);
  if (error) return source;
  const fs::path folder = file.parent_path();
  // A file of a Container or an Asset: relative to the project it belongs to.
  const bool in_project = fs::exists(folder / format::container_file_name, error) ||
                          fs::exists(folder / format::asset_file_name, error);
  if (!in_project) return source;
  const fs::path relative = file.lexically_relative(format::project_root_of(folder));
  return relative.empty() ? source : core::utf8_from_path(relative);
}

void write_failure_report(std::ostream& out, const std::exception& error) {
  if (auto failure = dynamic_cast<const runners::ScriptFailure*>(&error)) {
    out << "Traceback (most recent call last):\n"
        << "  File \"dorv\", in run\n"
        << "subprocess.CalledProcessError: " << failure->text() << std::endl;
    return;
  }
  if (auto json = dynamic_cast<const core::JsonParseError*>(&error); json && !json->source().empty()) {
    // Said as the desktop says it; the reader's own text is for debugging.
    out << "JSONDecodeError: Could not read " << core::escape_controls(shown_file(json->source())) << ": "
        << core::json_problem_at(json->problem(), json->line(), json->column()) << ".\n"
        << check_hint << std::endl;
    return;
  }
  if (auto fs_error = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
    // The library's text ("filesystem error: directory iterator cannot open
    // directory: ...") reads as a fault of ours; say what is wrong with which path.
    out << "OSError: [Errno " << fs_error->code().value() << "] " << fs_error->code().message();
    if (!fs_error->path1().empty()) out << ": '" << fs_error->path1().string() << "'";
    out << std::endl;
    return;
  }
  out << dorv::core::error_name(error) << ": " << error.what() << std::endl;
}

}  // namespace dorv::cli
