/*
 * Walks a project folder and collects what is wrong with it in a report, going on after a problem
 * where it can. check_project probes the root and starts the walk; container() checks a folder's
 * own files and passes each sub-folder to child(), which decides whether it is skipped, reported,
 * checked as an Asset or walked as a Container in turn. The walk also gathers the resolved script
 * paths, so the `scripts` selection can only be compared with them once it has ended.
 */
#include "analysis/project_check.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_set>

#include "core/errors.hpp"
#include "core/file_read.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"
#include "format/notes.hpp"
#include "format/object_file.hpp"
#include "format/probe.hpp"
#include "format/stored_paths.hpp"
#include "store/folder_listing.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;

namespace {

std::string text_of(const fs::path& path) { return core::utf8_from_path(path); }

// The project root the folder belongs to, which `root:` paths start from.
std::string project_root_of(const std::string& folder) {
  return core::utf8_from_path(format::project_root_of(core::path_from_utf8(folder)));
}

// Words a value's type to follow "must be ..., not" in a message. The last line is reached when no
// other test matched, which leaves maps.
const char* json_type(const core::Json& value) {
  if (value.is_string()) return "a text";
  if (value.is_number()) return "a number";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  if (value.is_array()) return "a list";
  return "a map";
}

// Meant for a status already known to exist and to be neither a regular file nor a folder; types
// without a case of their own share the general wording.
const char* special_file_kind(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::fifo: return "a FIFO (named pipe)";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block: return "a block device";
    case fs::file_type::character: return "a character device";
    default: return "a special file";
  }
}

class Checker {
 public:
  Checker(CheckReport& report, std::string project_root) : report_(report), project_root_(std::move(project_root)) {}

  // Expects `folder` to be on chain_ already, so that links below it leading back to it are
  // recognised.
  void container(const fs::path& folder) {
    ++report_.containers;
    // One listing gives the notes, the scripts file and the sub-folders, as the loader reads them.
    std::optional<store::FolderListing> listing;
    // Kept for later instead of being reported at once, so the object file, notes and scripts file
    // are still checked when the listing fails.
    std::optional<fs::filesystem_error> unlisted;
    try {
      listing = store::list_folder(folder);
    } catch (const fs::filesystem_error& e) {
      unlisted = e;
    }
    object_file(folder, format::Kind::container);
    // Without a listing the notes and scripts file may still be read by name.
    if (!listing || listing->has_notes_folder) notes(folder);
    if (!listing || listing->has_scripts_file) script_associations(folder);
    // Must return here: without a listing there are no sub-folders to go through, and `listing` is
    // empty.
    if (unlisted) {
      // An entry that cannot be told a folder or not stops the loader there too.
      const bool entry = unlisted->path1() != folder;
      return problem(unlisted->path1(),
                     (entry ? "cannot be looked into: " : "cannot be listed: ") + unlisted->code().message());
    }
    for (const std::string& name : listing->folders) {
      // Folders whose names begin with a dot are left out with everything below them, without a
      // problem.
      if (name.empty() || name[0] == '.') continue;
      child(folder / core::path_from_utf8(name));
    }
  }

  // Puts the root on the chain without adding it to seen_. It stays on the chain for the whole
  // walk, so a link to it is still caught, as a cycle.
  void add_chain(const fs::path& folder) { chain_.push_back(store::folder_identity(folder)); }

  const std::set<std::string>& scripts() const { return scripts_; }

  void problem(const fs::path& path, const std::string& message) {
    report_.problems.push_back({text_of(path), message});
  }

 private:
  void child(const fs::path& folder) {
    format::ObjectFiles files;
    try {
      files = store::object_files_in(folder);
    } catch (const fs::filesystem_error& e) {
      return problem(folder, "cannot be looked into: " + e.code().message());
    }
    // A folder with neither object file is no part of the project, so the walk does not look below
    // it either.
    if (files.kind() == format::FolderKind::none) return;
    if (files.kind() == format::FolderKind::both) {
      return problem(folder, std::string("holds both ") + format::container_file_name + " and " +
                                 format::asset_file_name + "; it is left out of the project with everything below it");
    }
    store::FolderIdentity identity;
    try {
      identity = store::folder_identity(folder);
    } catch (const std::exception& e) {
      return problem(folder, e.what());
    }
    std::error_code ignored;
    // Tested before seen_, which also holds the folders above apart from the root, so that a loop
    // gets its own message. With root/a/b/link leading to a, the chain is root, a, b and the
    // second entry matches.
    for (const auto& outer : chain_) {
      if (outer == identity) {
        return problem(folder, "symbolic link cycle: leads back to a folder above it (" +
                                   text_of(fs::canonical(folder, ignored)) + ")");
      }
    }
    // Unlike chain_, this set never shrinks: a folder reached a second time by another path is
    // reported and neither counted nor walked again.
    if (!seen_.insert(identity).second) {
      return problem(folder, "is a folder already in the project under another path (symbolic link); it is read once");
    }
    if (files.kind() == format::FolderKind::asset) return asset(folder);
    // On the chain only while its own subtree is walked, so that a later sibling linking to it is
    // reported as a second path and not as a cycle. An Asset is not walked further and needs no
    // entry.
    chain_.push_back(identity);
    container(folder);
    chain_.pop_back();
  }

  void asset(const fs::path& folder) {
    ++report_.assets;
    // Null when the file could not be read, which is already reported; the notes are checked even
    // then, and only the data file check is skipped.
    const core::Json content = object_file(folder, format::Kind::asset);
    notes(folder);
    if (!content.is_object()) return;
    const fs::path file = format::object_file_path(folder, format::Kind::asset);
    const auto found = content.find("file");
    // A missing key, null and an empty text are treated alike.
    if (found == content.end() || found->is_null() || (found->is_string() && found->get<std::string>().empty())) {
      return problem(file, "names no data file ('file' is missing or empty)");
    }
    if (!found->is_string()) return;  // reported with the field types
    const std::string data =
        format::resolve_stored_path(found->get<std::string>(), text_of(folder), project_root_, core::host_os());
    std::error_code error;
    // Follows links, so a link whose target is gone counts as a data file that does not exist.
    const fs::file_status status = fs::status(core::path_from_utf8(data), error);
    if (!fs::exists(status)) return problem(file, "data file " + data + " does not exist");
    // Scripts read a data file (or a folder of them); a pipe blocks the reader, a device is no data.
    if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
      problem(file, "data file " + data + " is " + special_file_kind(status) + ", not a regular file");
    }
  }

  // The object file's content when it is a JSON map, else null.
  core::Json object_file(const fs::path& folder, format::Kind kind) {
    const fs::path file = format::object_file_path(folder, kind);
    core::Json content;
    try {
      content = format::read_object_file(file);
    } catch (const std::exception& e) {
      problem(file, e.what());
      // Becomes a JSON null, which callers recognise by is_object() being false.
      return nullptr;
    }
    field_types(file, content, kind);
    return content;
  }

  void field_types(const fs::path& file, const core::Json& content, format::Kind kind) {
    // Reads content[key] only for a failed test, and each call below is made after contains(key),
    // so the key is present.
    const auto expect = [&](const char* key, bool ok, const char* wanted) {
      if (!ok) problem(file, std::string("'") + key + "' must be " + wanted + ", not " + json_type(content[key]));
    };
    for (const char* key : {"type", "description", "created"}) {
      if (content.contains(key)) expect(key, content[key].is_string(), "a text");
    }
    // Null is accepted for the name, but not for the type, description or created fields above.
    if (content.contains("name")) expect("name", content["name"].is_string() || content["name"].is_null(), "a text");
    if (content.contains("metadata")) expect("metadata", content["metadata"].is_object(), "a map");
    if (content.contains("tags")) {
      const core::Json& tags = content["tags"];
      bool texts = tags.is_array();
      // A value that is not a list is replaced by an empty one, so the loop is harmless and
      // `texts` stays false. ["a", 1] fails at its second entry, and an empty list passes.
      for (const auto& tag : tags.is_array() ? tags : core::Json::array()) texts = texts && tag.is_string();
      expect("tags", texts, "a list of texts");
    }
    if (kind == format::Kind::asset) {
      // Null passes here; for 'file', asset() reports it as naming no data file.
      for (const char* key : {"file", "creator", "creator_type"}) {
        if (content.contains(key) && !content[key].is_null()) expect(key, content[key].is_string(), "a text");
      }
    }
  }

  void notes(const fs::path& folder) {
    const fs::path notes_folder = folder / format::notes_folder_name;
    std::error_code error;
    // Having no notes folder is not a problem.
    if (!fs::is_directory(notes_folder, error)) return;
    fs::directory_iterator it(notes_folder, error);
    if (error) return problem(notes_folder, "cannot be listed: " + error.message());
    for (const fs::directory_entry& entry : it) {
      std::error_code kind_error;
      // Sub-folders and other entries that are not regular files are passed over without a
      // problem.
      if (!entry.is_regular_file(kind_error)) continue;
      try {
        // Empty when the file is over the size limit, which is a different case from a failed
        // read, caught below. The shift by 20 turns the limit from bytes into MiB.
        const std::optional<std::string> bytes = core::read_file_unless_too_large(entry.path());
        if (!bytes) {
          problem(entry.path(), "note is larger than " + std::to_string(core::max_project_file_size >> 20) +
                                    " MiB; scripts read it as null");
        } else if (!format::decode_note_text(*bytes)) {
          problem(entry.path(), "note is not text (not UTF-8); scripts read it as null");
        }
      } catch (const std::exception& e) {
        problem(entry.path(), e.what());
      }
    }
  }

  void script_associations(const fs::path& folder) {
    const fs::path file = folder / format::scripts_file_name;
    std::error_code error;
    // Looks at the entry itself without following a link, so a dangling link is not mistaken for
    // having no scripts file and goes on to the read.
    if (!fs::exists(fs::symlink_status(file, error))) return;
    core::Json entries;
    try {
      entries = core::read_json_file(file);
    } catch (const std::exception& e) {
      return problem(file, e.what());
    }
    if (!entries.is_array()) return problem(file, std::string("must hold a list, not ") + json_type(entries));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const core::Json& entry = entries[i];
      // Entries are numbered from 1 in messages, so index 0 is "entry 1".
      const std::string where = "entry " + std::to_string(i + 1) + ": ";
      if (!entry.is_object()) {
        problem(file, where + "must be a map, not " + json_type(entry));
        continue;
      }
      // A wrong priority or autorun does not end the entry's check, so one entry can give several
      // problems; only an entry that is no map or names no script is cut short.
      if (entry.contains("priority") && !entry["priority"].is_number()) {
        problem(file, where + "'priority' must be a number, not " + json_type(entry["priority"]));
      }
      if (entry.contains("autorun") && !entry["autorun"].is_boolean()) {
        problem(file, where + "'autorun' must be a boolean, not " + json_type(entry["autorun"]));
      }
      if (!entry.contains("script") || !entry["script"].is_string() || entry["script"].get<std::string>().empty()) {
        problem(file, where + "names no script ('script' must be a path)");
        continue;
      }
      // Counts associations, not files: two Containers naming the same script add 2 here but one
      // path to scripts_.
      ++report_.scripts;
      const std::string script = format::resolve_stored_path(entry["script"].get<std::string>(), text_of(folder),
                                                             project_root_, core::host_os());
      // Added before the file is looked for, so a selected script that is associated but absent is
      // not also reported as matching nothing.
      scripts_.insert(script);
      std::error_code script_error;
      if (!fs::is_regular_file(core::path_from_utf8(script), script_error)) {
        problem(file, where + "script " + script + " does not exist");
      }
    }
  }

  CheckReport& report_;
  std::string project_root_;
  // Identities of the folders from the root down to the one being walked, outermost first.
  std::vector<store::FolderIdentity> chain_;
  std::unordered_set<store::FolderIdentity, store::FolderIdentityHash> seen_;
  std::set<std::string> scripts_;
};

}  // namespace

CheckReport check_project(const std::string& root, const core::Json& scripts) {
  CheckReport report;
  const fs::path folder = core::path_from_utf8(root);
  std::error_code error;
  const format::ObjectFiles files = format::probe_object_files(folder, format::ObjectFileTest::any_entry, error);
  Checker checker(report, project_root_of(root));
  // Each test relies on the ones before it having failed: the kinds mean something only for a
  // folder that could be probed. Only a plain Container is walked.
  if (error) {
    checker.problem(folder, "cannot be looked into: " + error.message());
  } else if (!fs::is_directory(folder, error)) {
    checker.problem(folder, "is not a folder");
  } else if (files.kind() == format::FolderKind::none) {
    checker.problem(folder, std::string("is not a Container (no ") + format::container_file_name + ")");
  } else if (files.kind() == format::FolderKind::both) {
    checker.problem(folder, std::string("holds both ") + format::container_file_name + " and " +
                                format::asset_file_name + "; the project cannot be loaded");
  } else if (files.kind() == format::FolderKind::asset) {
    checker.problem(folder, "is an Asset, not a Container");
  } else {
    checker.add_chain(folder);
    checker.container(folder);
  }
  if (!scripts.is_null()) {
    const std::string project_root = project_root_of(root);
    // A single value is treated as a list of one, so "a.py" and ["a.py"] are checked alike.
    for (const auto& entry : scripts.is_array() ? scripts : core::Json::array({scripts})) {
      if (!entry.is_string()) {
        checker.problem("--scripts", "entries must be script paths, not " + entry.dump());
        continue;
      }
      // As the run resolves them: relative to the root given, or in root form.
      const std::string path =
          format::resolve_stored_path(entry.get<std::string>(), root, project_root, core::host_os());
      // Compares resolved paths as text, so both sides must go through resolve_stored_path. If the
      // root was refused above, no scripts were gathered and each path given is reported as well.
      if (!checker.scripts().count(path)) checker.problem(path, "given in --scripts, matches no script of the project");
    }
  }
  return report;
}

}  // namespace dorv::analysis
