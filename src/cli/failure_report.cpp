#include "cli/failure_report.hpp"

#include "core/errors.hpp"

namespace dorv::cli {

void write_failure_report(std::ostream& out, const std::exception& error) {
  out << dorv::core::error_name(error) << ": " << error.what() << std::endl;
}

}  // namespace dorv::cli
