#include "json_convert.hpp"

#include <climits>

#include "core/errors.hpp"
#include "core/records.hpp"

namespace dorv::python {

namespace {

// Deeper than any real document; a list that holds itself stops here
// instead of exhausting the stack.
constexpr int max_depth = 500;

std::string type_name(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

Json integer(py::handle value) {
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow == 0) {
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    return number;
  }
  if (overflow > 0) {
    const unsigned long long big = PyLong_AsUnsignedLongLong(value.ptr());
    if (!PyErr_Occurred()) return big;
    PyErr_Clear();
  }
  throw core::ValueError("Integer " + std::string(py::str(value)) + " is too large for a JSON value");
}

std::string key_text(py::handle key) {
  if (py::isinstance<py::str>(key)) return key.cast<std::string>();
  // Python's json writes these keys as text.
  if (key.is_none()) return "null";
  if (py::isinstance<py::bool_>(key)) return key.cast<bool>() ? "true" : "false";
  if (py::isinstance<py::int_>(key)) return py::str(key);
  if (py::isinstance<py::float_>(key)) return py::repr(key);
  throw core::TypeError("keys must be str, int, float, bool or None, not " + type_name(key));
}

Json convert(py::handle value, int depth) {
  if (depth > max_depth) throw core::ValueError("Circular reference detected");
  if (value.is_none()) return nullptr;
  if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
  if (py::isinstance<py::int_>(value)) return integer(value);
  if (py::isinstance<py::float_>(value)) return value.cast<double>();
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::isinstance<core::BaseObject>(value)) return core::base_object_json(value.cast<const core::BaseObject&>());
  if (py::isinstance<py::dict>(value)) {
    Json out = Json::object();
    for (auto [key, item] : value.cast<py::dict>()) out[key_text(key)] = convert(item, depth + 1);
    return out;
  }
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    Json out = Json::array();
    for (py::handle item : value) out.push_back(convert(item, depth + 1));
    return out;
  }
  if (is_mapping(value)) {
    Json out = Json::object();
    for (py::handle key : value) out[key_text(key)] = convert(value[key], depth + 1);
    return out;
  }
  throw core::TypeError("Object of type " + type_name(value) + " is not JSON serializable");
}

}  // namespace

bool is_mapping(py::handle value) {
  static py::handle mapping = py::object(py::module_::import("collections.abc").attr("Mapping")).release();
  return py::isinstance(value, mapping);
}

Json to_json(py::handle value) { return convert(value, 0); }

py::object from_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return py::none();
    case Json::value_t::boolean:
      return py::bool_(value.get<bool>());
    case Json::value_t::number_integer:
      return py::int_(value.get<long long>());
    case Json::value_t::number_unsigned:
      return py::int_(value.get<unsigned long long>());
    case Json::value_t::number_float:
      return py::float_(value.get<double>());
    case Json::value_t::string:
      return py::str(value.get_ref<const std::string&>());
    case Json::value_t::array: {
      py::list out(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) out[i] = from_json(value[i]);
      return out;
    }
    case Json::value_t::object: {
      py::dict out;
      for (const auto& [key, item] : value.items()) out[py::str(key)] = from_json(item);
      return out;
    }
    case Json::value_t::binary: {
      const auto& bytes = value.get_binary();
      return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  return py::none();
}

}  // namespace dorv::python
