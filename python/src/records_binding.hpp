#pragma once
// The resource records as read-only Python mappings.
#include <pybind11/pybind11.h>

namespace dorv::python {

namespace py = pybind11;

void bind_records(py::module_& module);

}  // namespace dorv::python
