/*
 * Converts values between Python and the core's JSON type in both directions, and text between
 * Python strings and UTF-8 bytes. Both directions recurse through lists and maps under one depth
 * limit, and report what they can't represent as core errors. Text keeps undecodable bytes as
 * escapes, so it survives a round trip; a separate check refuses such text before it is written.
 * load_python_types must run before a value that is no plain scalar, record, dict, list or tuple
 * is converted, because the mapping test uses the type it stores.
 */
#include "json_convert.hpp"

#include <climits>
#include <vector>

#include "core/errors.hpp"
#include "core/records.hpp"

namespace dorv::python {

namespace {

// Null until load_python_types runs. A bare handle, so no destructor touches Python at program
// exit.
py::handle mapping_type;

Json integer(py::handle value) {
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow == 0) {
    // -1 is both a valid result and the error sign, so only a pending Python error tells them
    // apart.
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    return number;
  }
  // 9223372036854775808 (2^63) overflows long long but fits unsigned, so it is kept exactly. 2^64
  // fails here too, and its Python error is cleared before the ValueError below; anything under
  // -2^63 goes straight there.
  if (overflow > 0) {
    const unsigned long long big = PyLong_AsUnsignedLongLong(value.ptr());
    if (!PyErr_Occurred()) return big;
    PyErr_Clear();
  }
  throw core::ValueError("Integer " + std::string(py::str(value)) + " is too large for a JSON value");
}

// Different keys can give the same text: 1 and "1" both become "1", and the later entry then
// replaces the earlier one.
std::string key_text(py::handle key) {
  if (py::isinstance<py::str>(key)) return text_from_python(key);
  // Python's json writes these keys as text.
  if (key.is_none()) return "null";
  if (py::isinstance<py::bool_>(key)) return key.cast<bool>() ? "true" : "false";
  if (py::isinstance<py::int_>(key)) return py::str(key);
  if (py::isinstance<py::float_>(key)) return py::repr(key);
  throw core::TypeError("keys must be str, int, float, bool or None, not " + type_name(key));
}

// The lists and maps from the top down to the value being converted: a value
// met again on its own path holds itself, and the path's length is the depth.
class Converter {
 public:
  Json convert(py::handle value) {
    if (value.is_none()) return nullptr;
    // Must come before the int test: Python's bool is a subclass of int, so True would otherwise
    // become 1.
    if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
    if (py::isinstance<py::int_>(value)) return integer(value);
    if (py::isinstance<py::float_>(value)) return value.cast<double>();
    if (py::isinstance<py::str>(value)) return text_from_python(value);
    if (py::isinstance<core::BaseObject>(value)) return core::base_object_json(value.cast<const core::BaseObject&>());
    const bool is_dict = py::isinstance<py::dict>(value);
    const bool is_list = !is_dict && (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value));
    if (!is_dict && !is_list && !is_mapping(value)) {
      throw core::TypeError("Object of type " + type_name(value) + " is not JSON serializable");
    }
    // Held until this call returns or throws, so only enclosing values are on the path: [a, a]
    // converts a twice, while a list holding itself is refused.
    Enter enter(path_, value);
    if (is_list) {
      Json out = Json::array();
      for (py::handle item : value) out.push_back(convert(item));
      return out;
    }
    Json out = Json::object();
    if (is_dict) {
      for (auto [key, item] : value.cast<py::dict>()) out[key_text(key)] = convert(item);
    } else {
      for (py::handle key : value) out[key_text(key)] = convert(value[key]);
    }
    return out;
  }

 private:
  struct Enter {
    Enter(std::vector<PyObject*>& path, py::handle value) : path_(path) {
      for (PyObject* outer : path) {
        if (outer == value.ptr()) throw core::ValueError("Circular reference detected");
      }
      // Checked before the push: with a limit of N, N nested levels pass and the next one throws.
      // A throw here leaves the path unchanged, as the destructor of an unfinished object doesn't
      // run.
      if (path.size() >= static_cast<std::size_t>(core::max_json_depth)) throw core::ValueError(too_deep_message());
      path.push_back(value.ptr());
    }
    ~Enter() { path_.pop_back(); }
    std::vector<PyObject*>& path_;
  };
  std::vector<PyObject*> path_;
};

// depth is the number of lists and maps around the value, so arrays and objects stop at the same
// nesting as in Converter, while a scalar at the limit still passes.
py::object python_value(const Json& value, int depth) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return py::none();
    case Json::value_t::boolean: return py::bool_(value.get<bool>());
    case Json::value_t::number_integer: return py::int_(value.get<long long>());
    case Json::value_t::number_unsigned: return py::int_(value.get<unsigned long long>());
    case Json::value_t::number_float: return py::float_(value.get<double>());
    case Json::value_t::string: return text_to_python(value.get_ref<const std::string&>());
    case Json::value_t::array: {
      if (depth >= core::max_json_depth) throw core::ValueError(too_deep_message());
      py::list out(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) out[i] = python_value(value[i], depth + 1);
      return out;
    }
    case Json::value_t::object: {
      if (depth >= core::max_json_depth) throw core::ValueError(too_deep_message());
      py::dict out;
      for (const auto& [key, item] : value.items()) out[text_to_python(key)] = python_value(item, depth + 1);
      return out;
    }
    case Json::value_t::binary: {
      const auto& bytes = value.get_binary();
      return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  return py::none();
}

void check_text(const std::string& text) {
  PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
  if (decoded != nullptr) {
    Py_DECREF(decoded);
    return;
  }
  PyErr_Clear();
  throw core::ValueError("Text " + std::string(py::repr(text_to_python(text))) +
                         " holds a lone surrogate (an undecodable byte); project files hold UTF-8 text only");
}

}  // namespace

std::string too_deep_message() {
  return "Value nests deeper than " + std::to_string(core::max_json_depth) + " levels, the limit of JSON values";
}

std::string type_name(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

void load_python_types() {
  // release() gives up ownership without dropping the reference, which keeps the type alive for
  // the handle.
  mapping_type = py::object(py::module_::import("collections.abc").attr("Mapping")).release();
}

bool is_mapping(py::handle value) { return py::isinstance(value, mapping_type); }

Json to_json(py::handle value) { return Converter().convert(value); }

py::object from_json(const Json& value) { return python_value(value, 0); }

// Each undecodable byte becomes a lone surrogate, 0x80 as U+DC80 up to 0xff as U+DCFF, which
// text_from_python turns back into the same byte.
py::str text_to_python(std::string_view bytes) {
  PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

std::string text_from_python(py::handle text) {
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  // Surrogates outside U+DC80 to U+DCFF, such as U+D800, have no byte to return to and end here.
  if (bytes == nullptr) {
    PyErr_Clear();
    throw core::ValueError("Text " + std::string(py::repr(text)) + " holds a surrogate that stands for no byte");
  }
  py::bytes owned = py::reinterpret_steal<py::bytes>(bytes);
  return std::string(owned);
}

std::optional<std::string> path_from_python(py::handle path) {
  if (path.is_none()) return std::nullopt;
  // os.fsencode accepts str, bytes and path-like objects; for other types its TypeError passes
  // through to the caller.
  py::object fspath = py::module_::import("os").attr("fsencode")(path);
  return std::string(fspath.cast<py::bytes>());
}

// Checks keys as well as values and throws at the first bad text; numbers, booleans and null pass
// untested.
void check_writable(const Json& value) {
  if (value.is_string()) {
    check_text(value.get_ref<const std::string&>());
  } else if (value.is_array()) {
    for (const Json& item : value) check_writable(item);
  } else if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      check_text(key);
      check_writable(item);
    }
  }
}

}  // namespace dorv::python
