/*
 * Presents the C++ records to Python as read-only mappings. BaseObject carries the whole mapping
 * protocol, and the concrete kinds inherit it and add just a constructor through bind_record. A
 * key passes through property_name and a contains test before lookup converts the value, so
 * unusable keys behave like absent ones. Equality and repr work on items(), whose view calls back
 * into __iter__ and __getitem__.
 */
#include "records_binding.hpp"

#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "core/errors.hpp"
#include "core/records.hpp"
#include "json_convert.hpp"

namespace dorv::python {

namespace {

using core::BaseObject;

// A Container's `roles` and `scripts` are records themselves.
py::object lookup(const BaseObject& record, const std::string& name) {
  // Casting builds a new Python list on each lookup, so changing that list leaves the record as it
  // was. For other kinds, such as an Asset, `roles` takes the from_json path and arrives as plain
  // Python values.
  if (const auto* container = dynamic_cast<const core::Container*>(&record)) {
    if (name == "scripts") return py::cast(container->scripts());
    if (name == "roles") return py::cast(container->roles());
  }
  return from_json(record.at(name));
}

// A property name as the records hold it; nothing for a key that no
// property can have (not a text, or a text with no bytes behind it).
std::optional<std::string> property_name(const py::object& key) {
  if (!py::isinstance<py::str>(key)) return std::nullopt;
  try {
    return text_from_python(key);
  } catch (const core::ValueError&) {
    return std::nullopt;
  }
}

// Values given as a mapping and/or keywords, keywords last.
Json values_of(const py::object& values, const py::kwargs& keywords) {
  Json out = Json::object();
  if (!values.is_none()) {
    if (!is_mapping(values)) throw core::TypeError("Record values must be a map");
    out = to_json(values);
  }
  // Assigning after the map is read lets a keyword win: {"name": "a"} with name="b" gives "b". A
  // keyword called `values` never arrives here, since it binds to the constructor's own parameter.
  for (auto [key, value] : keywords) out[text_from_python(key)] = to_json(value);
  return out;
}

// Bases are the already registered parents from which Python inherits the mapping methods. The
// constructor accepts another record as `values` as well, because values_of takes any mapping.
template <typename Record, typename... Bases>
void bind_record(py::module_& module, const char* name, const char* doc) {
  py::class_<Record, Bases...>(module, name, doc)
      .def(py::init([](const py::object& values, const py::kwargs& keywords) {
             return Record(values_of(values, keywords));
           }),
           py::arg("values") = py::none(),
           "Builds the record from a map and/or keywords; names that are not properties are dropped.");
}

}  // namespace

void bind_records(py::module_& module) {
  py::class_<BaseObject>(module, "BaseObject",
                         "A read-only mapping from property name to value over a fixed, ordered set of properties.")
      .def_property_readonly("properties", &BaseObject::properties, "The property names, in order.")
      .def(
          "__getitem__",
          [](const BaseObject& self, const py::object& key) {
            const auto name = property_name(key);
            if (!name || !self.contains(*name)) {
              // Raises with the caller's own key object, so a key that is not a text, such as 42,
              // shows up unchanged in the KeyError, as it does with a dict.
              PyErr_SetObject(PyExc_KeyError, key.ptr());
              throw py::error_already_set();
            }
            return lookup(self, *name);
          },
          py::arg("name"))
      .def(
          "get",
          [](const BaseObject& self, const py::object& key, const py::object& fallback) -> py::object {
            const auto name = property_name(key);
            // Only an absent property yields the fallback; one that is present with a null value
            // returns None even when a default was given.
            if (!name || !self.contains(*name)) return fallback;
            return lookup(self, *name);
          },
          py::arg("name"), py::arg("default") = py::none(), "The value of a property, or `default`.")
      .def("__contains__",
           [](const BaseObject& self, const py::object& key) {
             const auto name = property_name(key);
             return name && self.contains(*name);
           })
      .def("__iter__", [](const BaseObject& self) { return py::iter(py::cast(self.properties())); })
      .def("__len__", &BaseObject::size)
      .def("__eq__",
           [](const py::object& self, const py::object& other) -> py::object {
             // Python's equality of the values: maps compare without regard to order.
             if (!is_mapping(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             // Copying both sides into dicts lets a record equal a plain dict with the same items,
             // and records of two kinds equal each other if their items agree. Nested records are
             // compared through this same method, so a list of Role records can equal a list of
             // dicts.
             py::dict mine(self.attr("items")());
             py::dict theirs(other.attr("items")());
             return py::bool_(mine.equal(theirs));
           })
      .def("keys", [](const py::object& self) { return py::module_::import("collections.abc").attr("KeysView")(self); })
      .def("values",
           [](const py::object& self) { return py::module_::import("collections.abc").attr("ValuesView")(self); })
      .def("items",
           [](const py::object& self) { return py::module_::import("collections.abc").attr("ItemsView")(self); })
      .def(
          "to_json", [](const BaseObject& self) { return from_json(core::base_object_json(self)); },
          "The JSON form: a dict from each property, in order, to its value, nested records as dicts.")
      .def_property_readonly("kind", &BaseObject::kind, "The record kind's name.")
      .def("__repr__", [](const py::object& self) {
        // Nested records appear by their own repr inside the dict, since items() goes through
        // lookup and not through the JSON form.
        return py::str("{}({})").format(py::str(self.attr("kind")), py::repr(py::dict(self.attr("items")())));
      });

  bind_record<core::ScriptAssociation, BaseObject>(
      module, "ScriptAssociation", "A script of a Container: `script`, `priority` (lower runs first), `autorun`.");
  bind_record<core::Role, BaseObject>(module, "Role", "A user's role on a resource: `_id`, `user`, `role`.");
  // Must be registered after BaseObject and before Container, Asset and Script: pybind11 fails the
  // module's import when a class names a base it does not know yet.
  bind_record<core::Resource, BaseObject>(module, "Resource",
                                          "Common base of Containers, Assets and Scripts: `_id`, `created`, `type`, "
                                          "`name`, `description`, `roles`, `tags`, `notes`, `metadata`.");
  bind_record<core::Container, core::Resource>(
      module, "Container", "A Container: the common properties, then `parent`, `children`, `assets`, `scripts`.");
  bind_record<core::Asset, core::Resource>(
      module, "Asset", "An Asset: the common properties, then `file`, `parent`, `creator`, `creator_type`.");
  bind_record<core::Script, core::Resource>(module, "Script",
                                            "A Script: the common properties, then `file`, `language`, `version`.");

  module.def(
      "resource_json", [](const BaseObject& record) { return from_json(core::resource_json(record)); },
      py::arg("record"), "The JSON form of a Resource record; nested ScriptAssociation or Role records are refused.");
}

}  // namespace dorv::python
