#pragma once
// Resource records: read-only mappings over a fixed, ordered set of
// properties, each with a default. Values are JSON, except the Role and
// ScriptAssociation records that a Container holds, which stay records.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace dorv::core {

using LocalTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

class BaseObject {
 public:
  virtual ~BaseObject() = default;

  // Class name of the record kind ("Container", "ScriptAssociation", ...).
  virtual std::string kind() const = 0;

  const std::vector<std::string>& properties() const { return properties_; }
  bool contains(const std::string& name) const;
  // The value of a property; a name that is not a property throws KeyError.
  // Nested records appear in their JSON form.
  virtual Json at(const std::string& name) const;
  Json get(const std::string& name, const Json& fallback = nullptr) const;
  std::size_t size() const { return properties_.size(); }
  auto begin() const { return properties_.begin(); }
  auto end() const { return properties_.end(); }

  // Map from each property, in order, to its value; nested records written as maps.
  virtual Json to_json() const;

  bool operator==(const BaseObject& other) const;

 protected:
  BaseObject(const Json& defaults, const Json& values);
  std::vector<std::string> properties_;
  Json values_;  // object in property order
};

class ScriptAssociation final : public BaseObject {
 public:
  explicit ScriptAssociation(const Json& values = Json::object());
  std::string kind() const override { return "ScriptAssociation"; }
  const Json& script() const { return values_["script"]; }
  const Json& priority() const { return values_["priority"]; }
  bool autorun() const;
  // Compares priorities; a number against a text throws TypeError.
  bool operator<(const ScriptAssociation& other) const;
};

class Role final : public BaseObject {
 public:
  explicit Role(const Json& values = Json::object());
  std::string kind() const override { return "Role"; }
};

// Stable sort by priority: equal priorities keep their order.
void sort_associations(std::vector<ScriptAssociation>& associations);

class Resource : public BaseObject {
 public:
  explicit Resource(const Json& values = Json::object());
  std::string kind() const override { return "Resource"; }
  Json at(const std::string& name) const override;
  // `created` as a date-time is written "%Y-%m-%dT%H:%M:%S"; a text stays.
  Json to_json() const override;
  // Set when `created` took its default, the construction time.
  const std::optional<LocalTime>& created_time() const { return created_time_; }

 protected:
  Resource(const Json& derived_defaults, const Json& values);

 private:
  void init_created(const Json& values);
  std::optional<LocalTime> created_time_;
};

class Container final : public Resource {
 public:
  explicit Container(const Json& values = Json::object());
  std::string kind() const override { return "Container"; }
  Json at(const std::string& name) const override;
  Json to_json() const override;
  const std::vector<Role>& roles() const { return roles_; }
  const std::vector<ScriptAssociation>& scripts() const { return scripts_; }
  // Ids of child Containers and Assets.
  std::vector<std::string> children() const;
  std::vector<std::string> assets() const;

 private:
  std::vector<Role> roles_;
  std::vector<ScriptAssociation> scripts_;
};

class Asset final : public Resource {
 public:
  explicit Asset(const Json& values = Json::object());
  std::string kind() const override { return "Asset"; }
};

class Script final : public Resource {
 public:
  explicit Script(const Json& values = Json::object());
  std::string kind() const override { return "Script"; }
};

// The two writers of records. The BaseObject form writes nested records as
// maps; the Resource form refuses them (TypeError, as for any value it cannot
// write).
Json base_object_json(const BaseObject& record);
Json resource_json(const BaseObject& record);

// "%Y-%m-%dT%H:%M:%S" of a local time (no zone name: local times carry none).
std::string format_record_time(const LocalTime& time);

// A `metadata` value in list form ([{name, value, type}, ...]) as a map;
// a map is returned unchanged. A "number" element whose value is already a
// number keeps it.
Json metadata_from_list(const Json& metadata);

}  // namespace dorv::core
