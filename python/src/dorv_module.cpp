// dorv._dorv: the C++ side of the script-side package `dorv`.
#include <pybind11/pybind11.h>

#include <string>

#include "core/version.hpp"
#include "project_binding.hpp"
#include "python_errors.hpp"
#include "records_binding.hpp"
#include "script_main.hpp"

// Builds the extension module at import: sets its doc and version, installs the exception
// translation, then lets the record, project and script bindings add to the same module object.
PYBIND11_MODULE(_dorv, module) {
  module.doc() = "C++ side of the dorv package: records, the query filter and the project interface.";
  module.attr("__version__") = std::string(dorv::core::version);
  dorv::python::register_errors(module);
  dorv::python::bind_records(module);
  dorv::python::bind_project(module);
  dorv::python::bind_script_main(module);
}
