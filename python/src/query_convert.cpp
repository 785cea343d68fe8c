/*
 * Turns a Python search mapping into a store::Query, one criterion per property. to_query gives
 * each property its own CriterionReader, which recurses through lists and operator maps down to
 * patterns, callables and plain JSON values. Patterns and callables stay Python objects behind
 * shared pointers, and meeting one sets calls_python, so the caller knows to keep the GIL while
 * matching. load_query_types has to run before the first to_query, because is_pattern tests
 * against the type it stores.
 */
#include "query_convert.hpp"

#include <memory>
#include <vector>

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

py::handle pattern_type;

// A compiled Python pattern: the search is Python's own, so Python's
// regular-expression semantics hold.
class PythonPattern final : public core::Pattern {
 public:
  explicit PythonPattern(py::handle pattern) : pattern_(shared_object(pattern)) {}
  bool search(std::string_view text) const override {
    py::gil_scoped_acquire gil;
    return !pattern_->attr("search")(text_to_python(text)).is_none();
  }
  std::string source() const override {
    py::gil_scoped_acquire gil;
    return py::str(py::repr(*pattern_));
  }

 private:
  std::shared_ptr<py::object> pattern_;
};

bool is_pattern(py::handle value) { return py::isinstance(value, pattern_type); }

// The criteria of one property. The lists and maps from the criterion down
// to the one being read: one met again on its own path holds itself, and
// the path's length is the depth.
class CriterionReader {
 public:
  CriterionReader(py::handle name, bool& calls_python) : name_(name), calls_python_(calls_python) {}

  store::Criterion read(py::handle value) {
    const bool is_list = py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value);
    // A record is a mapping too, but it is not a map of operators: it falls through to to_json
    // below and is compared as one value.
    const bool is_operators = !is_list && is_mapping(value) && !py::isinstance<core::BaseObject>(value);
    if (is_list || is_operators) {
      Enter enter(*this, value);
      if (is_list) {
        std::vector<store::Criterion> elements;
        for (py::handle element : value) elements.push_back(read(element));
        return store::Criterion::list(std::move(elements));
      }
      return store::Criterion::operators(operators(value));
    }
    if (is_pattern(value)) {
      calls_python_ = true;
      return store::Criterion::pattern(std::make_shared<PythonPattern>(value));
    }
    if (PyCallable_Check(value.ptr())) {
      calls_python_ = true;
      std::shared_ptr<py::object> function = shared_object(value);
      return store::Criterion::predicate([function](const Json& x) {
        // Taking the GIL again is harmless for a thread that already holds it. The result counts
        // by Python truth, so a predicate that returns [] does not match and one that returns "x"
        // does.
        py::gil_scoped_acquire gil;
        return py::cast<bool>(py::bool_((*function)(from_json(x))));
      });
    }
    return store::Criterion(to_json(value));
  }

 private:
  struct Enter {
    Enter(CriterionReader& reader, py::handle value) : path_(reader.path_) {
      for (PyObject* outer : path_) {
        // Compares identity, not equality, and only along the current path: [a, a] passes because
        // the first a has been popped before the second is entered, while a list inside itself is
        // refused.
        if (outer == value.ptr()) {
          throw core::ValueError("Circular reference detected in the search criterion of " +
                                 std::string(py::repr(reader.name_)));
        }
      }
      // Tested before the push: with a limit of 512, the 512th nested level finds 511 entries and
      // enters, and the 513th finds 512 and throws.
      if (path_.size() >= static_cast<std::size_t>(core::max_json_depth)) throw core::ValueError(too_deep_message());
      path_.push_back(value.ptr());
    }
    ~Enter() { path_.pop_back(); }
    std::vector<PyObject*>& path_;
  };

  store::Criterion::Operators operators(py::handle map) {
    store::Criterion::Operators out;
    for (py::handle name : map) {
      if (!py::isinstance<py::str>(name))
        throw core::TypeError("Search operators must be texts, not " + type_name(name));
      // The temporary behind map[name] lives until read returns, which keeps the raw pointer in
      // path_ valid.
      out.push_back({text_from_python(name), read(map[name])});
    }
    return out;
  }

  py::handle name_;
  bool& calls_python_;
  std::vector<PyObject*> path_;
};

}  // namespace

void load_query_types() { pattern_type = py::object(py::module_::import("re").attr("Pattern")).release(); }

PythonQuery to_query(py::handle search) {
  PythonQuery out;
  if (search.is_none()) return out;
  if (!is_mapping(search)) throw core::TypeError("A query must be a map, not " + type_name(search));
  for (py::handle name : search) {
    if (!py::isinstance<py::str>(name)) throw core::TypeError("Query property names must be texts");
    // A new reader starts with an empty path, so depth is counted per property; the flag is shared
    // by reference and stays true once any property sets it.
    out.query.emplace_back(text_from_python(name), CriterionReader(name, out.calls_python).read(search[name]));
  }
  return out;
}

}  // namespace dorv::python
