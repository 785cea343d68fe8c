#include "cli/failure_report.hpp"

#include <filesystem>

#include "core/errors.hpp"
#include "runners/script_failure.hpp"

namespace dorv::cli {

void write_failure_report(std::ostream& out, const std::exception& error) {
  if (auto failure = dynamic_cast<const runners::ScriptFailure*>(&error)) {
    out << "Traceback (most recent call last):\n"
        << "  File \"dorv\", in run\n"
        << "subprocess.CalledProcessError: " << failure->text() << std::endl;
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
