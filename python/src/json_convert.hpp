#pragma once
// Values cross between Python and C++ as JSON: maps keep their key order,
// integers stay integers and floats stay floats.
//
// Texts cross the way Python's os functions hand over paths: C++ bytes that
// are not UTF-8 become lone surrogates (surrogateescape) and go back to the
// same bytes, so ids of folders with undecodable names survive a round trip.
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace dorv::python {

namespace py = pybind11;
using core::Json;

// A Python value as JSON: None, bool, int, float, str, lists, tuples, dicts
// and other mappings (text keys; int, float, bool and None keys become text
// as Python's json writes them), and records by their JSON form. Anything
// else is a TypeError, as Python's json refuses it; a value that holds
// itself, or nests deeper than core::max_json_depth, is a ValueError.
// Needs the GIL.
Json to_json(py::handle value);

// A JSON value as plain Python objects; ValueError past
// core::max_json_depth. Needs the GIL.
py::object from_json(const Json& value);

// Whether `value` is a collections.abc.Mapping.
bool is_mapping(py::handle value);

// Bytes from C++ as a Python text (UTF-8, undecodable bytes as surrogates).
py::str text_to_python(std::string_view bytes);
// A Python text as C++ bytes, the inverse of text_to_python. A surrogate
// that no byte stands for is a ValueError.
std::string text_from_python(py::handle text);
// A path argument (None, str or bytes) as C++ bytes, by os.fsencode's rules.
std::optional<std::string> path_from_python(py::handle path);

// Refuses (ValueError naming the text) a JSON value that holds text that is
// not valid UTF-8: such text cannot be written into a project file.
void check_writable(const Json& value);

// "Value nests deeper than 512 levels, the limit of JSON values"
std::string too_deep_message();

// The Python type name of `value`, for messages.
std::string type_name(py::handle value);

// Imports the Python types the conversions test against, once, while the
// module loads (and the interpreter holds no other thread in them).
void load_python_types();

}  // namespace dorv::python
