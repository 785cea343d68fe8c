/*
 * Turns a Container's subtree into a folder with its data files and one JSON-LD graph that
 * describes them. The exporting function checks the target, then lets a builder collect entities
 * in memory while it copies files, and the metadata file is written last. The builder first walks
 * the Containers, which gives files, scripts and folders their ids, and only then reads the
 * provenance records, whose inputs and results are looked up among those ids. With files, the work
 * goes into a temporary sibling folder that is renamed into place; with metadata only, nothing is
 * copied and ids point to where the files already are.
 */
#include "analysis/ro_crate.hpp"

#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "analysis/provenance.hpp"
#include "analysis/run_state.hpp"
#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"
#include "core/version.hpp"
#include "format/uuid4.hpp"
#include "store/local.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;
using core::Json;

namespace {

Json id_ref(const std::string& id) { return Json{{"@id", id}}; }

// A relative URI reference for a path: every byte but the unreserved ones and '/' percent-encoded.
std::string uri_path(const std::string& path) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  // The byte is taken as unsigned because std::isalnum needs a non-negative value and the shift
  // below must index the table within 0 to 15. A space, 0x20, gives 2 and 0, so "a b.csv" becomes
  // "a%20b.csv".
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The match on the extension is case-sensitive, so "x.csv" gives "text/csv" and "x.CSV" gives "".
// On "" the caller leaves encodingFormat out.
std::string encoding_format(const std::string& path) {
  static const std::map<std::string, std::string> formats = {
      {".csv", "text/csv"},          {".tsv", "text/tab-separated-values"},
      {".json", "application/json"}, {".md", "text/markdown"},
      {".txt", "text/plain"},        {".png", "image/png"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},     {".py", "text/x-python"},
  };
  const auto found = formats.find(core::utf8_from_path(core::path_from_utf8(path).extension()));
  return found == formats.end() ? std::string() : found->second;
}

// A missing key and a value that is not a string both give "", so callers test only for empty.
std::string text_of(const Json& value, const char* key) {
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Builds one crate and is then spent: the graph, the id maps and the counters only grow, so a
// second build on the same object would repeat entities. Entities are referred to by index into
// graph_, since a push_back may move the elements and leave a reference dangling.
class CrateBuilder {
 public:
  CrateBuilder(const CrateOptions& options, const fs::path& build)
      : options_(options), build_(build), db_(store::absolute_root(options.root)) {
    // The two roots differ when a subtree is exported: crate paths are relative to root_, while
    // provenance records name paths relative to project_root_.
    root_ = db_.root_container()->path();
    project_root_ = db_.root_container()->get_project_root();
  }

  CrateSummary build() {
    graph_.push_back(Json{{"@id", crate_metadata_name},
                          {"@type", "CreativeWork"},
                          {"conformsTo", id_ref("https://w3id.org/ro/crate/1.1")},
                          {"about", id_ref("./")}});
    // Holds the root's place with a null entry, because dataset() pushes property entities of its
    // own. The root thus stays at index 1, right after the metadata descriptor.
    root_index_ = graph_.size();
    graph_.push_back(Json());
    Json root = dataset(*db_.root_container(), "./");
    root["datePublished"] = core::utc_time_text(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%SZ");
    // The description is filled in from the project's name when the Container has none, so the
    // root does not go without one.
    if (root.value("description", std::string()).empty()) {
      root["description"] = "The Dorv project " + root.value("name", std::string()) + ", exported with dorv " +
                            std::string(core::version) + ".";
    }
    const Json& meta = db_.root_container()->meta();
    if (const auto metadata = meta.find("metadata"); metadata != meta.end() && metadata->is_object()) {
      if (const std::string license = text_of(*metadata, "license"); !license.empty()) root["license"] = license;
    }
    // The entity must be in its place before the walk, which appends hasPart to it through
    // root_index_.
    graph_[root_index_] = std::move(root);
    walk(*db_.root_container(), root_index_);
    // Runs after the whole walk, since an input may belong to an Asset in a Container visited
    // later, and add_action finds only files that already have an id.
    for (const auto& asset : db_.assets().objects()) add_action(*asset);
    if (!actions_.empty()) graph_[root_index_]["mentions"] = actions_;
    // Scripts refer to "#python", so the entity is added once, and only when some script was
    // described.
    if (python_used_) {
      graph_.push_back(Json{{"@id", "#python"},
                            {"@type", "ComputerLanguage"},
                            {"name", "Python"},
                            {"url", id_ref("https://www.python.org/")}});
    }
    const Json crate{{"@context", "https://w3id.org/ro/crate/1.1/context"}, {"@graph", graph_}};
    core::write_file_atomic(build_ / crate_metadata_name, crate.dump(2) + "\n");
    return summary_;
  }

 private:
  // The crate's id of the file or folder at `path` (absolute); copies it
  // into the crate unless only the metadata is written.
  std::string id_of(const std::string& path, bool folder) {
    // One path gets one id and is copied at most once. The key is the path as spelled, so callers
    // must pass the same spelling to hit it.
    if (const auto known = ids_.find(path); known != ids_.end()) return known->second;
    std::string id;
    const std::string relative = relative_to_root(root_, path);
    if (options_.metadata_only) {
      const std::string from_out = relative_to_root(core::utf8_from_path(options_.out), path);
      if (!core::path_from_utf8(from_out).is_absolute()) id = from_out.empty() ? "./" : uri_path(from_out);
      else id = "file://" + uri_path(path);
    } else {
      std::string place = relative;
      // Outside the exported subtree: a place of its own in the crate.
      if (core::path_from_utf8(relative).is_absolute()) {
        // The counter keeps files of the same name apart: two outside files called a.csv become
        // external/1/a.csv and external/2/a.csv.
        place = "external/" + std::to_string(++outside_) + "/" +
                core::utf8_from_path(core::path_from_utf8(path).filename());
      }
      id = place.empty() ? "./" : uri_path(place);
      // The name on disk comes from the plain place; only the id is percent-encoded.
      const fs::path target = build_ / core::path_from_utf8(place);
      if (folder) {
        fs::create_directories(target);
      } else {
        fs::create_directories(target.parent_path());
        std::error_code error;
        if (options_.hard_link) fs::create_hard_link(core::path_from_utf8(path), target, error);
        // A failed hard link, for instance across file systems, sets the error and falls back to a
        // copy. A failed copy throws and ends the export.
        if (!options_.hard_link || error) fs::copy_file(core::path_from_utf8(path), target);
      }
    }
    // Folder ids end in a slash; "./" already does.
    if (folder && id.back() != '/') id += '/';
    ids_.emplace(path, id);
    return id;
  }

  // PropertyValue entities for an object's own metadata, referenced from `entity`.
  void add_metadata(Json& entity, const store::LocalObject& object) {
    const Json& meta = object.meta();
    Json properties = Json::array();
    // Pushes the property into the graph at once and keeps only a reference for the entity. The
    // counter runs over the whole crate, so ids do not clash between objects. Lists, maps and
    // nulls are stored as their JSON text: [1,2] becomes "[1,2]".
    const auto add = [&](const std::string& name, const Json& value) {
      const std::string id = "#property-" + std::to_string(++properties_);
      graph_.push_back(
          Json{{"@id", id},
               {"@type", "PropertyValue"},
               {"name", name},
               {"value", value.is_string() || value.is_number() || value.is_boolean() ? value : Json(value.dump())}});
      properties.push_back(id_ref(id));
    };
    if (const std::string type = text_of(meta, "type"); !type.empty()) add("type", type);
    if (const auto metadata = meta.find("metadata"); metadata != meta.end() && metadata->is_object()) {
      for (const auto& key : object.own_metadata_keys()) {
        if (const auto value = metadata->find(key); value != metadata->end()) add(key, *value);
      }
    }
    if (!properties.empty()) entity["additionalProperty"] = std::move(properties);
    if (const auto tags = meta.find("tags"); tags != meta.end() && tags->is_array() && !tags->empty()) {
      std::string keywords;
      for (const auto& tag : *tags) {
        // Tags that are not strings are skipped: ["a", 3, "b"] gives "a, b".
        if (tag.is_string()) keywords += (keywords.empty() ? "" : ", ") + tag.get<std::string>();
      }
      if (!keywords.empty()) entity["keywords"] = keywords;
    }
  }

  // Returns the entity without adding it to the graph, though its properties are pushed already.
  // The caller must therefore take the entity's index after this call.
  Json dataset(const store::LocalContainer& container, const std::string& id) {
    Json entity{{"@id", id}, {"@type", "Dataset"}, {"name", text_of(container.meta(), "name")}};
    if (const std::string description = text_of(container.meta(), "description"); !description.empty()) {
      entity["description"] = description;
    }
    add_metadata(entity, container);
    return entity;
  }

  // Datasets, Files and scripts of `container`'s subtree, each a part of the entity at `index`.
  void walk(const store::LocalContainer& container, std::size_t index) {
    Json parts = Json::array();
    for (const auto& asset : container.assets()) {
      // The other branch is a temporary, so this is a copy whose life the reference extends.
      const Json& file = asset->meta().contains("file") ? asset->meta()["file"] : Json();
      std::error_code error;
      // An Asset without an existing data file gets no File entity, and so no action later either.
      if (!file.is_string() || !fs::is_regular_file(core::path_from_utf8(file.get<std::string>()), error)) continue;
      const std::string path = file.get<std::string>();
      // A path that already has an id is not described a second time.
      if (ids_.count(path)) continue;
      const std::string id = id_of(path, false);
      Json entity{{"@id", id}, {"@type", "File"}, {"name", text_of(asset->meta(), "name")}};
      if (const std::string description = text_of(asset->meta(), "description"); !description.empty()) {
        entity["description"] = description;
      }
      entity["contentSize"] = std::to_string(fs::file_size(core::path_from_utf8(path), error));
      if (const std::string format = encoding_format(path); !format.empty()) entity["encodingFormat"] = format;
      add_metadata(entity, *asset);
      // Lets add_action find the result's id from the Asset's folder.
      asset_files_.emplace(asset->path(), id);
      graph_.push_back(std::move(entity));
      parts.push_back(id_ref(id));
      ++summary_.files;
    }
    for (const auto& script : container.scripts()) {
      const std::string path = text_of(script, "script");
      // Scripts become parts of the root, not of this Container, and the set keeps one that
      // several Containers use from being listed twice.
      if (const std::string id = add_script(path); !id.empty() && scripts_.insert(id).second) {
        graph_[root_index_]["hasPart"].push_back(id_ref(id));
      }
    }
    for (const auto& child : container.children()) {
      // Its properties come before it in the graph.
      Json entity = dataset(*child, id_of(child->path(), true));
      const std::size_t child_index = graph_.size();
      graph_.push_back(std::move(entity));
      ++summary_.datasets;
      parts.push_back(id_ref(graph_[child_index]["@id"].get<std::string>()));
      walk(*child, child_index);
    }
    // Taken only now: the recursion above pushes to graph_ and would have invalidated an earlier
    // reference.
    Json& entity = graph_[index];
    // The root may already hold scripts here, so parts are appended to the list. A Container
    // without parts still gets an empty one.
    if (!entity.contains("hasPart")) entity["hasPart"] = Json::array();
    for (auto& part : parts) entity["hasPart"].push_back(std::move(part));
    // Children are counted by their parent's walk; the root has no parent here and counts itself.
    if (index == root_index_) ++summary_.datasets;
  }

  // The script's entity (made once); "" when the file is not there.
  std::string add_script(const std::string& path) {
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(core::path_from_utf8(path), error)) return "";
    // Either the script was described before or the path is already in the crate under another
    // role; both ways its id is reused.
    if (const auto known = ids_.find(path); known != ids_.end()) return known->second;
    const std::string id = id_of(path, false);
    graph_.push_back(Json{{"@id", id},
                          {"@type", Json::array({"File", "SoftwareSourceCode"})},
                          {"name", core::utf8_from_path(core::path_from_utf8(path).filename())},
                          {"encodingFormat", "text/x-python"},
                          {"programmingLanguage", id_ref("#python")}});
    python_used_ = true;
    ++summary_.scripts;
    return id;
  }

  // Adds the run that made one Asset as an action. Assets without a File in the crate or without a
  // record are passed over; a record that cannot be read throws and ends the export.
  void add_action(const store::LocalObject& asset) {
    const auto result = asset_files_.find(asset.path());
    if (result == asset_files_.end()) return;
    const std::optional<Json> record = read_provenance(project_root_, relative_to_root(project_root_, asset.path()));
    if (!record) return;
    const Json& script = record_map(*record, "script");
    const std::string script_path = text_of(script, "path");
    const fs::path script_file = core::path_from_utf8(project_root_) / core::path_from_utf8(script_path);
    // Normalised so that the spelling matches the keys of ids_. A script not yet met in the walk
    // is added here, then listed among the root's parts below.
    const std::string instrument = add_script(core::utf8_from_path(script_file.lexically_normal()));
    if (!instrument.empty() && scripts_.insert(instrument).second) {
      graph_[root_index_]["hasPart"].push_back(id_ref(instrument));
    }
    // The inputs that are data entities of the crate: the data files of the Assets it read.
    Json objects = Json::array();
    std::set<std::string> seen;
    for (const auto& input : record_list(*record, "inputs")) {
      const std::string path = text_of(input, "path");
      const fs::path file = core::path_from_utf8(path).is_absolute()
                                ? core::path_from_utf8(path)
                                : core::path_from_utf8(project_root_) / core::path_from_utf8(path);
      const auto id = ids_.find(core::utf8_from_path(file.lexically_normal()));
      // Drops inputs that are not in the crate, the result itself, and repeats.
      if (id != ids_.end() && id->second != result->second && seen.insert(id->second).second) {
        objects.push_back(id_ref(id->second));
      }
    }
    const Json& python = record_map(*record, "python");
    std::string description = "Python " + text_of(python, "version");
    const Json& modules = record_map(*record, "modules");
    for (const auto& [name, version] : modules.items()) {
      // Modules recorded without a version are left out of the text.
      if (version.is_string()) description += ", " + name + " " + version.get<std::string>();
    }
    description += "; dorv " + text_of(*record, "dorv") + "; run " + text_of(record_map(*record, "run"), "id");
    if (const std::string host = text_of(*record, "host"); !host.empty()) description += " on " + host;
    const Json status = record->value("exit_status", Json());
    // Only an integer status of 0 counts as completed; a script that could not start has no status
    // and is marked failed.
    const bool completed = status.is_number_integer() && status.get<int>() == 0;
    // Depends on the Asset's path alone, so a later export gives the same action id.
    const std::string id = "#made-" + provenance_file_name(text_of(*record, "asset")).substr(0, 16);
    Json action{
        {"@id", id},
        {"@type", "CreateAction"},
        {"name", "Run of " + script_path + " on " +
                     (text_of(*record, "container").empty() ? std::string(".") : text_of(*record, "container"))},
        {"description", description},
        {"startTime", text_of(*record, "started")},
        {"endTime", text_of(*record, "ended")},
        {"actionStatus",
         id_ref(completed ? "http://schema.org/CompletedActionStatus" : "http://schema.org/FailedActionStatus")},
        {"object", objects},
        {"result", Json::array({id_ref(result->second)})}};
    if (!instrument.empty()) action["instrument"] = id_ref(instrument);
    graph_.push_back(std::move(action));
    actions_.push_back(id_ref(id));
    ++summary_.actions;
  }

  // A reference: the options must outlive the builder.
  const CrateOptions& options_;
  fs::path build_;
  store::LocalDB db_;
  std::string root_;
  std::string project_root_;
  Json graph_ = Json::array();
  std::size_t root_index_ = 0;
  Json actions_ = Json::array();
  std::map<std::string, std::string> ids_;          // absolute path -> id
  std::map<std::string, std::string> asset_files_;  // Asset folder -> its File's id
  std::set<std::string> scripts_;                   // script ids in the root's parts
  std::size_t properties_ = 0;
  std::size_t outside_ = 0;
  bool python_used_ = false;
  CrateSummary summary_;
};

}  // namespace

CrateSummary export_ro_crate(const CrateOptions& options) {
  const fs::path out = fs::absolute(options.out).lexically_normal();
  // The builder gets a copy with an absolute output folder, which it needs to work out relative
  // ids.
  CrateOptions resolved = options;
  resolved.out = out;
  // Writes straight into the folder, which may hold other files or be the project itself, so the
  // checks below do not apply.
  if (options.metadata_only) {
    fs::create_directories(out);
    return CrateBuilder(resolved, out).build();
  }
  std::error_code error;
  const fs::path root = core::path_from_utf8(store::absolute_root(options.root)).lexically_normal();
  if (core::path_below(root, out)) {
    throw core::DorvError("The crate folder " + core::utf8_from_path(out) + " lies inside the exported folder " +
                          core::utf8_from_path(root) + "; choose one outside it.");
  }
  // symlink_status does not follow links, so a link at this place is refused, even one that
  // dangles or leads to an empty folder.
  if (fs::exists(fs::symlink_status(out, error)) &&
      (!fs::is_directory(fs::symlink_status(out, error)) || !fs::is_empty(out, error))) {
    throw core::DorvError("The crate folder " + core::utf8_from_path(out) + " already exists and is not empty.");
  }
  // Built beside its place and moved there whole: a failure leaves nothing behind.
  const fs::path build = out.parent_path() / ("." + core::utf8_from_path(out.filename()) + "-" + format::new_uuid4());
  try {
    fs::create_directories(build);
    // The builder is a temporary, so it and its database are gone before the rename.
    const CrateSummary summary = CrateBuilder(resolved, build).build();
    // Clears the empty folder that the check above allows, since a rename onto an existing folder
    // does not work on every platform. If files have appeared in it meanwhile, the removal throws
    // instead of deleting them.
    if (fs::exists(fs::symlink_status(out, error))) fs::remove(out);
    fs::rename(build, out);
    return summary;
  } catch (...) {
    // The error code keeps a failed clean-up from replacing the exception that is passed on.
    fs::remove_all(build, error);
    throw;
  }
}

}  // namespace dorv::analysis
