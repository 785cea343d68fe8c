#pragma once
// The warm script server's top level: a script's code run as the
// interpreter runs `python SCRIPT`, with no Python frames beneath it.
#include <pybind11/pybind11.h>

namespace dorv::python {

namespace py = pybind11;

// Adds `_run_detached` where this interpreter's frame chain is known to it.
void bind_script_main(py::module_& module);

}  // namespace dorv::python
