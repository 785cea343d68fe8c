#include "project_binding.hpp"

#include <pybind11/stl.h>

#include "core/errors.hpp"
#include "json_convert.hpp"
#include "query_convert.hpp"
#include "store/local_project.hpp"

namespace dorv::python {

namespace {

using store::DorvProject;

// Runs `action` on the query; without the GIL unless the query calls back
// into Python, where the GIL stays held for the callbacks.
template <typename Action>
auto with_query(py::handle search, Action&& action) {
  PythonQuery query = to_query(search);
  if (query.calls_python) return action(query.query);
  py::gil_scoped_release release;
  return action(query.query);
}

py::list filter(const py::object& search, const py::iterable& objects) {
  PythonQuery query = to_query(search);
  py::list items(objects);
  std::vector<Json> values;
  values.reserve(items.size());
  for (py::handle item : items) {
    if (!is_mapping(item)) {
      throw core::TypeError("filter takes maps or records, not " +
                            std::string(py::str(py::type::handle_of(item).attr("__name__"))));
    }
    values.push_back(to_json(item));
  }
  std::vector<char> matched(values.size(), 0);
  auto judge = [&] {
    for (std::size_t i = 0; i < values.size(); ++i) matched[i] = store::matches(query.query, store::JsonQueryable(values[i]));
  };
  if (query.calls_python) {
    judge();
  } else {
    py::gil_scoped_release release;
    judge();
  }
  py::list out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (matched[i]) out.append(items[i]);
  }
  return out;
}

std::string add_asset(DorvProject& project, const py::object& asset, const std::optional<std::string>& id,
                      bool overwrite, const std::optional<std::string>& caller) {
  if (!is_mapping(asset)) {
    throw core::TypeError("An Asset must be a map, not " +
                          std::string(py::str(py::type::handle_of(asset).attr("__name__"))));
  }
  Json values = to_json(asset);
  std::string path;
  {
    py::gil_scoped_release release;
    path = project.add_asset(values, id, overwrite, caller);
  }
  // The caller's map is changed in place, as it would be in pure Python:
  // the keys that add_asset fills in.
  static py::handle mutable_mapping = py::object(py::module_::import("collections.abc").attr("MutableMapping")).release();
  if (py::isinstance(asset, mutable_mapping)) {
    for (const char* key : {"file", "creator_type", "creator"}) asset[py::str(key)] = from_json(values[key]);
  }
  return path;
}

}  // namespace

void bind_project(py::module_& module) {
  py::class_<DorvProject>(module, "DorvProject", "The C++ side of dorv.DorvProject.")
      .def(py::init([](const std::optional<std::string>& root, const std::optional<std::string>& dev_root) {
             py::gil_scoped_release release;
             return std::make_unique<DorvProject>(root, dev_root);
           }),
           py::arg("root") = py::none(), py::arg("dev_root") = py::none())
      .def_property_readonly("root", &DorvProject::root)
      .def(
          "find_container",
          [](DorvProject& self, const py::object& search) {
            return with_query(search, [&](const store::Query& q) { return self.find_container(q); });
          },
          py::arg("search") = py::none())
      .def(
          "find_containers",
          [](DorvProject& self, const py::object& search) {
            return with_query(search, [&](const store::Query& q) { return self.find_containers(q); });
          },
          py::arg("search") = py::none())
      .def(
          "find_asset",
          [](DorvProject& self, const py::object& search) {
            return with_query(search, [&](const store::Query& q) { return self.find_asset(q); });
          },
          py::arg("search") = py::none())
      .def(
          "find_assets",
          [](DorvProject& self, const py::object& search) {
            return with_query(search, [&](const store::Query& q) { return self.find_assets(q); });
          },
          py::arg("search") = py::none())
      .def("add_asset", &add_asset, py::arg("asset"), py::arg("_id") = py::none(), py::arg("overwrite") = true,
           py::arg("caller") = py::none())
      .def_static("dev_mode", &DorvProject::dev_mode);

  module.def("filter", &filter, py::arg("query"), py::arg("objects"),
             "The objects (maps or records), in their order, that match every criterion of the query.");
  module.def(
      "environment_value", [](const std::string& name) { return store::environment_value(name.c_str()); },
      py::arg("name"), "The process's own (C-level) value of an environment variable, or None.");
}

}  // namespace dorv::python
