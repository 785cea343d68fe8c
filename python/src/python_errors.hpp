#pragma once
// C++ failures as the Python exceptions a Python user expects: KeyError,
// TypeError, ValueError, json.JSONDecodeError, OSError (with errno and file
// name), and the package's own DorvError for the system's refusals.
#include <pybind11/pybind11.h>

namespace dorv::python {

namespace py = pybind11;

// Creates `DorvError` in `module` and installs the translation.
void register_errors(py::module_& module);

}  // namespace dorv::python
