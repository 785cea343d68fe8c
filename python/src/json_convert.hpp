#pragma once
// Values cross between Python and C++ as JSON: maps keep their key order,
// integers stay integers and floats stay floats.
#include <pybind11/pybind11.h>

#include "core/json.hpp"

namespace dorv::python {

namespace py = pybind11;
using core::Json;

// A Python value as JSON: None, bool, int, float, str, lists, tuples, dicts
// and other mappings (text keys; int, float, bool and None keys become text
// as Python's json writes them), and records by their JSON form. Anything
// else is a TypeError, as Python's json refuses it. Needs the GIL.
Json to_json(py::handle value);

// A JSON value as plain Python objects. Needs the GIL.
py::object from_json(const Json& value);

// Whether `value` is a collections.abc.Mapping.
bool is_mapping(py::handle value);

}  // namespace dorv::python
