#pragma once
// Queries as Python users write them: a dict from property name (dot paths
// allowed) to a criterion, where a criterion is a list, a dict of operators,
// a callable (predicate), a compiled `re` pattern or any other JSON value.
#include <pybind11/pybind11.h>

#include "store/filter.hpp"

namespace dorv::python {

namespace py = pybind11;

struct PythonQuery {
  store::Query query;
  // True when a criterion calls back into Python (a predicate or a pattern):
  // such a query must run with the GIL held.
  bool calls_python = false;
};

// None is the empty query; anything but a mapping with text keys is a
// TypeError. A criterion that holds itself, or nests deeper than
// core::max_json_depth, is a ValueError. Needs the GIL.
PythonQuery to_query(py::handle search);

// Imports the pattern type, once, while the module loads.
void load_query_types();

}  // namespace dorv::python
