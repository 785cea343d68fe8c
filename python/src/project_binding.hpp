#pragma once
// The script-side project and the query filter for Python.
#include <pybind11/pybind11.h>

namespace dorv::python {

namespace py = pybind11;

void bind_project(py::module_& module);

}  // namespace dorv::python
