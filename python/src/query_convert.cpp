#include "query_convert.hpp"

#include <memory>

#include "core/errors.hpp"
#include "core/records.hpp"
#include "json_convert.hpp"

namespace dorv::python {

namespace {

// A Python object shared by C++ copies (std::function copies, shared
// patterns) and released with the GIL held, wherever the last copy dies.
std::shared_ptr<py::object> shared_object(py::handle object) {
  return std::shared_ptr<py::object>(new py::object(py::reinterpret_borrow<py::object>(object)), [](py::object* p) {
    py::gil_scoped_acquire gil;
    delete p;
  });
}

// A compiled Python pattern: the search is Python's own, so Python's
// regular-expression semantics hold.
class PythonPattern final : public core::Pattern {
 public:
  explicit PythonPattern(py::handle pattern) : pattern_(shared_object(pattern)) {}
  bool search(std::string_view text) const override {
    py::gil_scoped_acquire gil;
    return !pattern_->attr("search")(py::str(text.data(), text.size())).is_none();
  }
  std::string source() const override {
    py::gil_scoped_acquire gil;
    return py::str(py::repr(*pattern_));
  }

 private:
  std::shared_ptr<py::object> pattern_;
};

bool is_pattern(py::handle value) {
  static py::handle pattern_type = py::object(py::module_::import("re").attr("Pattern")).release();
  return py::isinstance(value, pattern_type);
}

store::Criterion to_criterion(py::handle value, bool& calls_python);

store::Criterion::Operators to_operators(py::handle map, bool& calls_python) {
  store::Criterion::Operators operators;
  for (py::handle name : map) {
    if (!py::isinstance<py::str>(name)) {
      throw core::TypeError("Search operators must be texts, not " +
                            std::string(py::str(py::type::handle_of(name).attr("__name__"))));
    }
    operators.push_back({name.cast<std::string>(), to_criterion(map[name], calls_python)});
  }
  return operators;
}

// The order of the filter's own decision: list, operators, predicate,
// pattern, then a plain value.
store::Criterion to_criterion(py::handle value, bool& calls_python) {
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    std::vector<store::Criterion> elements;
    for (py::handle element : value) elements.push_back(to_criterion(element, calls_python));
    return store::Criterion::list(std::move(elements));
  }
  if (is_mapping(value) && !py::isinstance<core::BaseObject>(value)) {
    return store::Criterion::operators(to_operators(value, calls_python));
  }
  if (is_pattern(value)) {
    calls_python = true;
    return store::Criterion::pattern(std::make_shared<PythonPattern>(value));
  }
  if (PyCallable_Check(value.ptr())) {
    calls_python = true;
    std::shared_ptr<py::object> function = shared_object(value);
    return store::Criterion::predicate([function](const Json& x) {
      py::gil_scoped_acquire gil;
      return py::cast<bool>(py::bool_((*function)(from_json(x))));
    });
  }
  return store::Criterion(to_json(value));
}

}  // namespace

PythonQuery to_query(py::handle search) {
  PythonQuery out;
  if (search.is_none()) return out;
  if (!is_mapping(search)) {
    throw core::TypeError("A query must be a map, not " +
                          std::string(py::str(py::type::handle_of(search).attr("__name__"))));
  }
  for (py::handle name : search) {
    if (!py::isinstance<py::str>(name)) throw core::TypeError("Query property names must be texts");
    out.query.emplace_back(name.cast<std::string>(), to_criterion(search[name], out.calls_python));
  }
  return out;
}

}  // namespace dorv::python
