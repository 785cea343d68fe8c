#include "cli/failure_report.hpp"

#include "core/errors.hpp"
#include "core/runners/script_failure.hpp"

namespace dorv::cli {

void write_failure_report(std::ostream& out, const std::exception& error) {
  if (dynamic_cast<const core::runners::ScriptFailure*>(&error) != nullptr) {
    out << "Traceback (most recent call last):\n"
        << "  File \"dorv\", in run\n"
        << "subprocess.CalledProcessError: " << error.what() << std::endl;
    return;
  }
  out << dorv::core::error_name(error) << ": " << error.what() << std::endl;
}

}  // namespace dorv::cli
