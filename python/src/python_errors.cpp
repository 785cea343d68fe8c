#include "python_errors.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/regex.hpp"
#include "json_convert.hpp"

namespace dorv::python {

namespace {

py::handle dorv_error_type;

// Messages stay printable on any terminal: bytes that are not UTF-8 (from a
// folder name, or a file's content quoted by the JSON reader) show as \xNN.
py::str message_text(const std::string& message) {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

void raise_error(PyObject* type, const std::string& message) { PyErr_SetObject(type, message_text(message).ptr()); }

void raise_os_error(int code, const std::string& message, const std::string& file = "") {
  // OSError picks its subclass (FileNotFoundError, ...) from the errno; its
  // file name is the path as Python's os functions give it.
  py::tuple args = file.empty() ? py::make_tuple(code, message_text(message))
                                : py::make_tuple(code, message_text(message), text_to_python(file));
  PyObject* error = PyObject_Call(PyExc_OSError, args.ptr(), nullptr);
  if (error == nullptr) return;  // the failure to build it is raised instead
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
  Py_DECREF(error);
}

// json.JSONDecodeError with the reader's message (which names the file and
// the position); line and column are taken from that message.
void raise_json_error(const core::Json::parse_error& e) {
  py::object decode_error = py::module_::import("json").attr("JSONDecodeError");
  const std::string message = e.what();
  py::object error = decode_error(message_text(message), "", e.byte > 0 ? e.byte - 1 : 0);
  error.attr("args") = py::make_tuple(message_text(message));
  int line = 0;
  int column = 0;
  const auto at = message.find("at line ");
  if (at != std::string::npos && std::sscanf(message.c_str() + at, "at line %d, column %d", &line, &column) == 2) {
    error.attr("lineno") = line;
    error.attr("colno") = column;
  }
  PyErr_SetObject(decode_error.ptr(), error.ptr());
}

void translate(std::exception_ptr pending) {
  try {
    std::rethrow_exception(pending);
  } catch (const core::KeyError& e) {
    const std::string message = e.what();
    // A missing key is the key itself, as Python's own KeyError has it.
    if (message == e.key()) PyErr_SetObject(PyExc_KeyError, text_to_python(e.key()).ptr());
    else raise_error(PyExc_KeyError, message);
  } catch (const core::TypeError& e) {
    raise_error(PyExc_TypeError, e.what());
  } catch (const core::ValueError& e) {
    raise_error(PyExc_ValueError, e.what());
  } catch (const core::DorvError& e) {
    raise_error(dorv_error_type.ptr(), e.what());
  } catch (const core::Json::parse_error& e) {
    raise_json_error(e);
  } catch (const core::Json::type_error& e) {
    raise_error(PyExc_TypeError, e.what());
  } catch (const core::Json::exception& e) {
    raise_error(PyExc_ValueError, e.what());
  } catch (const core::RegexError& e) {
    raise_error(PyExc_ValueError, e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    raise_os_error(e.code().value(), e.code().message(), e.path1().string());
  } catch (const std::system_error& e) {
    raise_os_error(e.code().value(), e.what());
  }
  // Anything else goes on to pybind11's own translation.
}

}  // namespace

void register_errors(py::module_& module) {
  static py::exception<core::DorvError> type(module, "DorvError", PyExc_Exception);
  type.attr("__module__") = "dorv";
  type.attr("__doc__") = "A refusal of Dorv itself, with one of its message texts.";
  dorv_error_type = type;
  py::register_exception_translator(&translate);
}

}  // namespace dorv::python
