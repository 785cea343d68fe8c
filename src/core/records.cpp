/*
 * Builds typed records from JSON values and turns them back into JSON. The BaseObject constructor
 * fills `values_` from a table of defaults, whose keys fix which properties exist and in which
 * order; each record type hands its own table up. Resource merges that table into the shared one
 * and supplies a creation time when none was given. Container also parses its roles and scripts
 * into records of their own, and its at() answers those two names from them instead of from
 * `values_`.
 */
#include "core/records.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/errors.hpp"
#include "core/local_time.hpp"

namespace dorv::core {

namespace {

// The order here matters: Json keeps key order, so it becomes the property order of each Resource
// and of its JSON.
const Json& resource_defaults() {
  static const Json defaults = {
      {"_id", nullptr},        {"created", nullptr},     {"type", nullptr},
      {"name", nullptr},       {"description", nullptr}, {"roles", Json::array()},
      {"tags", Json::array()}, {"notes", Json::array()}, {"metadata", Json::object()},
  };
  return defaults;
}

// Overwriting a shared key keeps its place and a new key goes to the end, so a derived table can
// change a default without moving the property.
Json merged_defaults(const Json& derived) {
  Json defaults = resource_defaults();
  for (const auto& [key, value] : derived.items()) defaults[key] = value;
  return defaults;
}

// Tries a whole number first and a double second: " 1_000 " gives the integer 1000, while "2.5"
// stops strtoll at the point and gives the double 2.5. Text that is empty once white space and
// underscores are gone is a ValueError.
Json number_from_text(const Json& value) {
  if (value.is_number()) return value;
  if (!value.is_string()) throw TypeError("Number metadata value must be a text or a number");
  std::string text = value.get<std::string>();
  // Python's int() and float() accept surrounding white space.
  auto first = text.find_first_not_of(" \t\n\r\f\v");
  auto last = text.find_last_not_of(" \t\n\r\f\v");
  std::string trimmed = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  std::string digits;
  for (char c : trimmed)
    if (c != '_') digits += c;
  if (!digits.empty()) {
    char* end = nullptr;
    // strtoll sets errno only on failure, so a stale value would make a good integer look out of
    // range. An integer too large for long long does set it and is read as a double instead.
    errno = 0;
    long long integer = std::strtoll(digits.c_str(), &end, 10);
    if (*end == '\0' && errno == 0) return integer;
    end = nullptr;
    double real = std::strtod(digits.c_str(), &end);
    if (*end == '\0') return real;
  }
  throw ValueError("could not convert string to float: '" + text + "'");
}

// The result refers into `element`, which must outlive it.
const Json& require(const Json& element, const char* key) {
  if (!element.is_object()) throw TypeError("Metadata list element must be a map");
  auto it = element.find(key);
  if (it == element.end()) throw KeyError(key);
  return *it;
}

}  // namespace

// Turns a list of name, value and type entries into one object: name "n", value "5", type "number"
// becomes {"n": 5}. Anything but a list is returned unchanged, so metadata that is already an
// object passes through.
Json metadata_from_list(const Json& metadata) {
  if (!metadata.is_array()) return metadata;
  Json out = Json::object();
  for (const auto& element : metadata) {
    const Json& name = require(element, "name");
    const Json& value = require(element, "value");
    const Json& type = require(element, "type");
    // A name that is no text is keyed by its JSON text, so 7 becomes "7".
    std::string key = name.is_string() ? name.get<std::string>() : name.dump();
    Json converted;
    if (type == "number") {
      converted = number_from_text(value);
    } else if (type == "json") {
      if (!value.is_string()) throw TypeError("JSON metadata value must be a text");
      converted = parse_json(value.get<std::string>(), "metadata " + key);
    } else {
      converted = value;
    }
    out.erase(key);  // a later element replaces an earlier one, in the later place
    out[key] = converted;
  }
  return out;
}

// Only keys of `defaults` become properties; other keys in `values` are ignored. A key given as
// null keeps the null and does not fall back to the default. When `values` is not an object, each
// property gets its default.
BaseObject::BaseObject(const Json& defaults, const Json& values) : values_(Json::object()) {
  for (const auto& [key, fallback] : defaults.items()) {
    properties_.push_back(key);
    auto it = values.is_object() ? values.find(key) : values.end();
    values_[key] = (values.is_object() && it != values.end()) ? *it : fallback;
  }
  if (values_.contains("metadata")) values_["metadata"] = metadata_from_list(values_["metadata"]);
}

bool BaseObject::contains(const std::string& name) const { return values_.contains(name); }

Json BaseObject::at(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) throw KeyError(name);
  return *it;
}

Json BaseObject::get(const std::string& name, const Json& fallback) const {
  return contains(name) ? at(name) : fallback;
}

// Reads through at() instead of `values_`, in property order.
Json BaseObject::to_json() const {
  Json out = Json::object();
  for (const auto& name : properties_) out[name] = at(name);
  return out;
}

// Order does not matter: with equal counts and no repeated names, finding each own name in the
// other with an equal value is enough.
bool BaseObject::operator==(const BaseObject& other) const {
  if (properties_.size() != other.properties_.size()) return false;
  for (const auto& name : properties_) {
    if (!other.contains(name) || at(name) != other.at(name)) return false;
  }
  return true;
}

ScriptAssociation::ScriptAssociation(const Json& values)
    : BaseObject(Json{{"script", nullptr}, {"priority", 0}, {"autorun", true}}, values) {}

// Accepts any JSON value by Python's truth rule: null, zero and empty texts, lists or objects are
// false. The text "false" is not empty and so counts as true.
bool ScriptAssociation::autorun() const {
  const Json& value = values_["autorun"];
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_null()) return false;
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return !value.get<std::string>().empty();
  return !value.empty();
}

// Numbers compare as doubles, so 1 and 1.5 can be mixed, and texts compare by their characters.
// Any other pair, such as a number with a text or two nulls, is a TypeError.
bool ScriptAssociation::operator<(const ScriptAssociation& other) const {
  const Json& a = priority();
  const Json& b = other.priority();
  if (a.is_number() && b.is_number()) return a.get<double>() < b.get<double>();
  if (a.is_string() && b.is_string()) return a.get<std::string>() < b.get<std::string>();
  throw TypeError("'<' not supported between instances of '" + std::string(a.type_name()) + "' and '" +
                  std::string(b.type_name()) + "'");
}

// Associations of equal priority keep their list order. A TypeError from the comparison comes out
// of here.
void sort_associations(std::vector<ScriptAssociation>& associations) {
  std::stable_sort(associations.begin(), associations.end());
}

Role::Role(const Json& values) : BaseObject(Json{{"_id", nullptr}, {"user", nullptr}, {"role", nullptr}}, values) {}

Resource::Resource(const Json& values) : BaseObject(resource_defaults(), values) { init_created(values); }

Resource::Resource(const Json& derived_defaults, const Json& values)
    : BaseObject(merged_defaults(derived_defaults), values) {
  init_created(values);
}

// The presence of the key decides, not its value: {"created": null} gets no time of its own and
// stays null.
void Resource::init_created(const Json& values) {
  if (values.is_object() && values.contains("created")) return;
  created_time_ = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::string format_record_time(const LocalTime& time) {
  return local_time_text(std::chrono::time_point_cast<std::chrono::system_clock::duration>(time),
                         DateTimeSeparator::iso_t, SubSeconds::dropped);
}

// The text is made on each call from the stored time, whereas `values_` still holds the null
// default for "created".
Json Resource::at(const std::string& name) const {
  if (name == "created" && created_time_) return format_record_time(*created_time_);
  return BaseObject::at(name);
}

Json Resource::to_json() const { return BaseObject::to_json(); }

namespace {
// Null counts as an empty list, but any other value that is not a list, or an entry that is not an
// object, is a TypeError.
template <typename Record>
std::vector<Record> records_from(const Json& list, const char* what) {
  std::vector<Record> out;
  if (list.is_null()) return out;
  if (!list.is_array()) throw TypeError(std::string("Container ") + what + " must be a list");
  for (const auto& element : list) {
    if (!element.is_object()) throw TypeError(std::string("Container ") + what + " entries must be maps");
    out.emplace_back(element);
  }
  return out;
}

// More lenient than records_from: a value that is not a list gives no ids, and an id that is no
// text is given as its JSON text, 12 as "12".
std::vector<std::string> ids_of(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& id : list) out.push_back(id.is_string() ? id.get<std::string>() : id.dump());
  return out;
}
}  // namespace

// The base is built first, so `values_` already holds the given or default lists when roles and
// scripts are read from it.
Container::Container(const Json& values)
    : Resource(
          Json{{"parent", nullptr}, {"children", Json::array()}, {"assets", Json::array()}, {"scripts", Json::array()}},
          values),
      roles_(records_from<Role>(values_["roles"], "roles")),
      scripts_(records_from<ScriptAssociation>(values_["scripts"], "scripts")) {}

// Writing the parsed records back fills in their defaults: a script entry given as {"script": "s"}
// comes out with priority 0 and autorun true, and keys unknown to the record are gone.
Json Container::at(const std::string& name) const {
  if (name == "roles" || name == "scripts") {
    Json out = Json::array();
    if (name == "roles")
      for (const auto& r : roles_) out.push_back(r.to_json());
    else
      for (const auto& s : scripts_) out.push_back(s.to_json());
    return out;
  }
  return Resource::at(name);
}

Json Container::to_json() const { return Resource::to_json(); }

std::vector<std::string> Container::children() const { return ids_of(values_["children"]); }
std::vector<std::string> Container::assets() const { return ids_of(values_["assets"]); }

Asset::Asset(const Json& values)
    : Resource(Json{{"file", nullptr}, {"parent", nullptr}, {"creator", nullptr}, {"creator_type", nullptr}}, values) {}

// "description" is also a shared default and keeps its place there; the other three follow after
// "metadata".
Script::Script(const Json& values)
    : Resource(Json{{"description", nullptr}, {"file", nullptr}, {"language", nullptr}, {"version", 0}}, values) {}

Json base_object_json(const BaseObject& record) { return record.to_json(); }

// Stricter than base_object_json: it takes only a Resource, and a Container only while it has
// neither scripts nor roles. Scripts are checked first, so they are the ones named when both are
// present.
Json resource_json(const BaseObject& record) {
  if (dynamic_cast<const Resource*>(&record) == nullptr) {
    throw TypeError("Object of type " + record.kind() + " is not JSON serializable");
  }
  if (auto container = dynamic_cast<const Container*>(&record)) {
    if (!container->scripts().empty()) throw TypeError("Object of type ScriptAssociation is not JSON serializable");
    if (!container->roles().empty()) throw TypeError("Object of type Role is not JSON serializable");
  }
  return record.to_json();
}

}  // namespace dorv::core
