#pragma once
// The script-side project interface: what an analysis script uses to reach
// its project. It learns where it runs from the environment the evaluators
// set (DORV_CONTAINER_ID, DORV_SCRIPT_ID), finds Containers and Assets as
// records, and writes new Assets straight into the project folder.
//
// Constructing a project has process-wide effects: it may set
// DORV_ORIGINAL_DIR and it changes the working directory.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/records.hpp"
#include "store/filter.hpp"
#include "store/local.hpp"

namespace dorv::store {

inline constexpr const char* container_id_variable = "DORV_CONTAINER_ID";
inline constexpr const char* script_id_variable = "DORV_SCRIPT_ID";
inline constexpr const char* original_dir_variable = "DORV_ORIGINAL_DIR";

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> environment_value(const char* name);

class DorvInterface {
 public:
  virtual ~DorvInterface() = default;
  DorvInterface(const DorvInterface&) = delete;
  DorvInterface& operator=(const DorvInterface&) = delete;

  // Id (folder path) of the root Container.
  const std::string& root() const { return root_; }
  // The opened database; null until a derived interface opens one.
  LocalDB* db() const { return db_.get(); }

  virtual std::optional<core::Container> find_container(const Query& search = {}) = 0;
  virtual std::vector<core::Container> find_containers(const Query& search = {}) = 0;
  virtual std::optional<core::Asset> find_asset(const Query& search = {}) = 0;
  virtual std::vector<core::Asset> find_assets(const Query& search = {}) = 0;
  // Writes `asset` (a map, changed in place) as an Asset; returns the path of
  // its data file. `caller` names the calling script for `creator` when
  // DORV_SCRIPT_ID is not set.
  virtual std::string add_asset(Json& asset, const std::optional<std::string>& id = std::nullopt, bool overwrite = true,
                                const std::optional<std::string>& caller = std::nullopt) = 0;

  static bool dev_mode() { return false; }

 protected:
  // An absent `root` comes from DORV_CONTAINER_ID; DorvError when that is
  // not set either.
  explicit DorvInterface(const std::optional<std::string>& root);

  // The database part of the finds: the collections' own find and find_one.
  LocalCollection::ObjectPtr find_container_object(const Query& search) const;
  std::vector<LocalCollection::ObjectPtr> find_container_objects(const Query& search) const;
  LocalCollection::ObjectPtr find_asset_object(const Query& search) const;
  std::vector<LocalCollection::ObjectPtr> find_asset_objects(const Query& search) const;

  LocalDB& database() const;

  std::string root_;
  std::unique_ptr<LocalDB> db_;
};

class DorvProject final : public DorvInterface {
 public:
  // Starts from DORV_ORIGINAL_DIR (set to the working directory by the first
  // project of the process), takes `dev_root` for an absent `root` in
  // development mode, opens the database on the absolute root and makes the
  // root the working directory.
  explicit DorvProject(const std::optional<std::string>& root = std::nullopt,
                       const std::optional<std::string>& dev_root = std::nullopt);

  std::optional<core::Container> find_container(const Query& search = {}) override;
  std::vector<core::Container> find_containers(const Query& search = {}) override;
  std::optional<core::Asset> find_asset(const Query& search = {}) override;
  std::vector<core::Asset> find_assets(const Query& search = {}) override;
  std::string add_asset(Json& asset, const std::optional<std::string>& id = std::nullopt, bool overwrite = true,
                        const std::optional<std::string>& caller = std::nullopt) override;

  // True when DORV_CONTAINER_ID is not set: the script was not started by an evaluator.
  static bool dev_mode();

 private:
  struct Prepared;
  DorvProject(Prepared prepared);
};

// Records as the finds return them, built from a database object's mapping view.
core::Container container_record(const LocalObject& object);
core::Asset asset_record(const LocalObject& object);

}  // namespace dorv::store
