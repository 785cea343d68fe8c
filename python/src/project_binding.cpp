#include "project_binding.hpp"

#include <pybind11/stl.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "json_convert.hpp"
#include "query_convert.hpp"
#include "store/local_project.hpp"
#include "store/provenance_note.hpp"

namespace dorv::python {

namespace {

using store::DorvProject;

// One project as Python sees it: the C++ project and the lock that makes one
// project usable from several Python threads. The binding lets go of the GIL
// for the C++ work, so the GIL alone does not keep two threads out of the
// project's collections. The lock is recursive: a query's predicate runs
// Python code inside a find, and that code may use the same project again.
struct SharedProject {
  SharedProject(const std::optional<std::string>& root, const std::optional<std::string>& dev_root)
      : project(root, dev_root) {}
  DorvProject project;
  std::recursive_mutex mutex;
};

// Constructing a project changes the process's working directory and may set
// an environment variable: one construction at a time.
std::mutex construction_mutex;

py::handle mutable_mapping_type;

// Takes the project's lock. A thread that has to wait does so without the
// GIL: the holder may be running a predicate, which needs the GIL.
std::unique_lock<std::recursive_mutex> lock_project(SharedProject& shared) {
  std::unique_lock<std::recursive_mutex> lock(shared.mutex, std::defer_lock);
  if (!lock.try_lock()) {
    py::gil_scoped_release release;
    lock.lock();
  }
  return lock;
}

// A query that calls Python runs with the GIL, and its predicates may call
// back into the project: add an Asset (the collection grows), replace one
// (the object reloads in place) or find again. So it judges a copy of each
// object, taken in turn from a copy of the collection's list, and builds the
// record from that copy.
template <typename Record>
std::vector<Record> find_judging_copies(const store::LocalCollection& collection, const store::Query& query,
                                        bool first_only) {
  const std::vector<store::LocalCollection::ObjectPtr> objects = collection.objects();
  std::vector<Record> out;
  for (const auto& object : objects) {
    const Json view = object->to_json();
    if (!store::matches(query, store::JsonQueryable(view))) continue;
    out.emplace_back(view);
    if (first_only) break;
  }
  return out;
}

// The project's own find, under the project's lock: without the GIL unless
// the query calls Python.
template <typename Record, typename Find>
std::vector<Record> find_records(SharedProject& shared, const py::object& search, bool containers, bool first_only,
                                 Find&& find) {
  PythonQuery query = to_query(search);
  auto lock = lock_project(shared);
  store::LocalDB& db = *shared.project.db();
  if (query.calls_python) {
    return find_judging_copies<Record>(containers ? db.containers() : db.assets(), query.query, first_only);
  }
  py::gil_scoped_release release;
  return find(query.query);
}

template <typename Record>
std::optional<Record> first(std::vector<Record> found) {
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

template <typename Record>
std::vector<Record> as_list(std::optional<Record> found) {
  std::vector<Record> out;
  if (found) out.push_back(std::move(*found));
  return out;
}

py::list filter(const py::object& search, const py::iterable& objects) {
  PythonQuery query = to_query(search);
  py::list items(objects);
  std::vector<Json> values;
  values.reserve(items.size());
  for (py::handle item : items) {
    if (!is_mapping(item)) throw core::TypeError("filter takes maps or records, not " + type_name(item));
    values.push_back(to_json(item));
  }
  std::vector<char> matched(values.size(), 0);
  auto judge = [&] {
    for (std::size_t i = 0; i < values.size(); ++i)
      matched[i] = store::matches(query.query, store::JsonQueryable(values[i]));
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

// A text property add_asset takes as given: present, not null and not "".
bool given(const Json& asset, const char* key) {
  auto it = asset.find(key);
  return it != asset.end() && !it->is_null() && !(it->is_string() && it->get_ref<const std::string&>().empty());
}

py::str add_asset(SharedProject& shared, const py::object& asset, const py::object& id_given, bool overwrite,
                  const py::object& caller_given) {
  if (!is_mapping(asset)) throw core::TypeError("An Asset must be a map, not " + type_name(asset));
  Json values = to_json(asset);
  const std::optional<std::string> id = path_from_python(id_given);
  const std::optional<std::string> caller = path_from_python(caller_given);
  // Everything written must be UTF-8: the caller's map, and what add_asset
  // adds to it (the file named after the _id, the creator). Checked before
  // anything is written.
  check_writable(values);
  if (id && !given(values, "file")) check_writable(Json(*id));
  if (auto script = store::environment_value(store::script_id_variable)) check_writable(Json(*script));
  else if (caller) check_writable(Json(*caller));
  std::string path;
  {
    auto lock = lock_project(shared);
    py::gil_scoped_release release;
    path = shared.project.add_asset(values, id, overwrite, caller);
  }
  // The caller's map is changed in place, as it would be in pure Python:
  // the keys that add_asset fills in.
  if (py::isinstance(asset, mutable_mapping_type)) {
    for (const char* key : {"file", "creator_type", "creator"}) asset[py::str(key)] = from_json(values[key]);
  }
  return text_to_python(path);
}

}  // namespace

void bind_project(py::module_& module) {
  load_python_types();
  load_query_types();
  mutable_mapping_type = py::object(py::module_::import("collections.abc").attr("MutableMapping")).release();

  py::class_<SharedProject>(module, "DorvProject",
                            "The C++ side of dorv.DorvProject. One project may be used from several threads; "
                            "constructions run one at a time.")
      .def(py::init([](const py::object& root, const py::object& dev_root) {
             const std::optional<std::string> root_path = path_from_python(root);
             const std::optional<std::string> dev_root_path = path_from_python(dev_root);
             py::gil_scoped_release release;
             std::lock_guard<std::mutex> guard(construction_mutex);
             return std::make_unique<SharedProject>(root_path, dev_root_path);
           }),
           py::arg("root") = py::none(), py::arg("dev_root") = py::none())
      .def_property_readonly("root", [](const SharedProject& self) { return text_to_python(self.project.root()); })
      .def(
          "find_container",
          [](SharedProject& self, const py::object& search) {
            return first(find_records<core::Container>(self, search, true, true, [&](const store::Query& q) {
              return as_list(self.project.find_container(q));
            }));
          },
          py::arg("search") = py::none())
      .def(
          "find_containers",
          [](SharedProject& self, const py::object& search) {
            return find_records<core::Container>(
                self, search, true, false, [&](const store::Query& q) { return self.project.find_containers(q); });
          },
          py::arg("search") = py::none())
      .def(
          "find_asset",
          [](SharedProject& self, const py::object& search) {
            return first(find_records<core::Asset>(
                self, search, false, true, [&](const store::Query& q) { return as_list(self.project.find_asset(q)); }));
          },
          py::arg("search") = py::none())
      .def(
          "find_assets",
          [](SharedProject& self, const py::object& search) {
            return find_records<core::Asset>(self, search, false, false,
                                             [&](const store::Query& q) { return self.project.find_assets(q); });
          },
          py::arg("search") = py::none())
      .def("add_asset", &add_asset, py::arg("asset"), py::arg("_id") = py::none(), py::arg("overwrite") = true,
           py::arg("caller") = py::none())
      .def_static("dev_mode", &DorvProject::dev_mode);

  module.def("filter", &filter, py::arg("query"), py::arg("objects"),
             "The objects (maps or records), in their order, that match every criterion of the query.");
  module.def(
      "_note_interpreter",
      [](const std::string& executable, const std::string& version) { store::note_interpreter(executable, version); },
      py::arg("executable"), py::arg("version"), "Tells a run's provenance note which interpreter runs the script.");
  module.def("_provenance_noted", &store::provenance_noted, "Whether this process noted an Asset for its run.");
  module.def(
      "_modules_not_in",
      [](const py::object& before) {
        if (!PyAnySet_Check(before.ptr())) throw py::type_error("before must be a set of module names");
        // Borrowed references only: a forked warm script that took a reference
        // to each name would copy every page that holds one.
        PyObject* modules = PySys_GetObject("modules");
        py::list added;
        if (!modules || !PyDict_Check(modules)) return added;
        Py_ssize_t at = 0;
        PyObject *name, *module;
        while (PyDict_Next(modules, &at, &name, &module)) {
          if (!PyUnicode_Check(name)) continue;
          const int known = PySet_Contains(before.ptr(), name);
          if (known < 0) throw py::error_already_set();
          if (!known) added.append(py::reinterpret_borrow<py::object>(name));
        }
        return added;
      },
      py::arg("before"), "The names in sys.modules that are not in `before`, in their order there.");
  module.def(
      "_note_modules", [](const py::dict& modules) { store::note_modules(to_json(modules)); }, py::arg("modules"),
      "Adds the versioned modules (name -> version) to the run's provenance note.");
  module.def(
      "environment_value",
      [](const std::string& name) -> py::object {
        auto value = store::environment_value(name.c_str());
        if (!value) return py::none();
        return text_to_python(*value);
      },
      py::arg("name"), "The process's own (C-level) value of an environment variable, or None.");
}

}  // namespace dorv::python
