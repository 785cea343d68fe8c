/*
 * Walks a project the way the loader does, but collects what is wrong as path and message pairs
 * instead of stopping at the first failure. check_project tests the root folder, then hands it to
 * a Checker, whose container() and child() call each other down the tree while asset(), notes()
 * and script_associations() look at what a folder holds. The resolved script paths gathered on the
 * way are kept, so the requested `scripts` can be matched against them once the walk is over. The
 * checks rely on the same folder, path and parsing helpers throughout, so messages refer to
 * resolved paths.
 */
#include "analysis/project_check.hpp"

#include <filesystem>
#include <map>
#include <optional>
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
#include "format/folder_listing.hpp"
#include "format/open_folder.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;

namespace {

std::string text_of(const fs::path& path) { return core::utf8_from_path(path); }

// The project root the folder belongs to, which `root:` paths start from.
std::string project_root_of(const std::string& folder) {
  return core::utf8_from_path(format::project_root_of(core::path_from_utf8(folder)));
}

// Words that complete "must be X, not ...". The map is what is left once the other kinds are ruled
// out.
const char* json_type(const core::Json& value) {
  if (value.is_string()) return "a text";
  if (value.is_number()) return "a number";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  if (value.is_array()) return "a list";
  return "a map";
}

const char* special_file_kind(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::fifo: return "a FIFO (named pipe)";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block: return "a block device";
    case fs::file_type::character: return "a character device";
    default: return "a special file";
  }
}

// Holds the state of one walk: the open chain of folders, the folders already met and the scripts
// already looked up. Problems go straight into the caller's report, which must outlive the
// checker.
class Checker {
 public:
  Checker(CheckReport& report, std::string project_root) : report_(report), project_root_(std::move(project_root)) {}

  // `listed`: the listing the probe of a sub-folder gave already.
  void container(format::OpenFolder& open, std::optional<format::FolderListing> listed = std::nullopt, int depth = 0) {
    ++report_.containers;
    const fs::path folder = core::path_from_utf8(open.path());
    // One listing gives the notes, the scripts file and the sub-folders, as the loader reads them.
    std::optional<format::FolderListing> listing = std::move(listed);
    // Kept rather than reported at once: the object file, notes and scripts file are still checked
    // by name first, and the listing failure is added after them.
    std::optional<fs::filesystem_error> unlisted;
    if (!listing) {
      try {
        listing = open.list();
      } catch (const fs::filesystem_error& e) {
        unlisted = e;
      }
    }
    // The content is not needed here; the call is made for the problems it reports.
    object_file(open, format::Kind::container);
    // Without a listing the notes and scripts file may still be read by name.
    if (!listing || listing->has_notes_folder) notes(open);
    if (!listing || listing->has_scripts_file) script_associations(open, !listing);
    // The exception's path tells the two cases apart: the folder itself means that the listing
    // failed, another path means that one entry could not be examined. Either way there are no
    // sub-folders to go on with, and past this block `listing` holds a value.
    if (unlisted) {
      // An entry that cannot be told a folder or not stops the loader there too.
      const bool entry = unlisted->path1() != folder;
      return problem(unlisted->path1(),
                     (entry ? "cannot be looked into: " : "cannot be listed: ") + unlisted->code().message());
    }
    // Folders held open at once along a deep tree, as the loader holds them.
    if (depth >= held_open_depth) open.release();
    // Runs after the folder's own files were read, since the folder may have been released just
    // above.
    for (const std::string& name : listing->folders) {
      if (name.empty() || name[0] == '.') continue;
      child(open, name, depth + 1);
    }
  }

  // Has to be called for the root before container(), because child() adds just the folders it
  // enters. Without it, a link back to the root would be walked as one more Container instead of
  // being reported as a cycle.
  void add_chain(const format::OpenFolder& folder) { chain_.push_back(folder.identity()); }

  // The scripts named, each with whether it is a regular file.
  const std::map<std::string, bool>& scripts() const { return scripts_; }

  void problem(const fs::path& path, const std::string& message) {
    report_.problems.push_back({text_of(path), message});
  }

 private:
  // The root has depth 0, so folders at depths 0 to 127 stay open while their sub-folders are
  // walked; from 128 on they are released first. This bounds the open handles however deep the
  // tree is.
  static constexpr int held_open_depth = 128;

  // Sub-folder `name` of `parent`, reached relative to it as the loader reaches it.
  void child(const format::OpenFolder& parent, const std::string& name, int depth) {
    const fs::path folder = core::path_from_utf8(parent.child(name));
    // Both a failure and an absent folder leave `open` empty. This message is what tells them
    // apart: a failure is reported, an absence is passed over in silence.
    std::optional<std::string> unreadable;
    std::optional<format::OpenFolder> open = [&]() -> std::optional<format::OpenFolder> {
      try {
        return parent.sub(name);
      } catch (const fs::filesystem_error& e) {
        unreadable = e.code().message();
        return std::nullopt;
      }
    }();
    if (unreadable) return problem(folder, "cannot be looked into: " + *unreadable);
    if (!open) return;  // gone, a file, or a link that leads nowhere
    format::FolderListing probe;
    try {
      probe = open->probe();
    } catch (const fs::filesystem_error& e) {
      return problem(folder, "cannot be looked into: " + e.code().message());
    }
    // A folder with neither object file is not part of the project, so nothing below it is looked
    // at, even if a deeper folder has one.
    if (probe.object_file_count() == 0) return;
    if (probe.object_file_count() == 2) {
      return problem(folder, std::string("holds both ") + format::container_file_name + " and " +
                                 format::asset_file_name + "; it is left out of the project with everything below it");
    }
    const format::FolderIdentity identity = open->identity();
    // Only the message uses the canonical path, so a failure to resolve it just leaves that part
    // empty.
    std::error_code ignored;
    // Tested before `seen_`: the folders child() entered on the way down are in both, and a cycle
    // would otherwise be reported as a mere second path.
    for (const auto& outer : chain_) {
      if (outer == identity) {
        return problem(folder, "symbolic link cycle: leads back to a folder above it (" +
                                   text_of(fs::canonical(folder, ignored)) + ")");
      }
    }
    // Entries are not removed, so the first path to reach a folder is the one checked; any later
    // one gets this problem and goes no further. Assets are covered as well as Containers.
    if (!seen_.insert(identity).second) {
      return problem(folder, "is a folder already in the project under another path (symbolic link); it is read once");
    }
    // An Asset ends the descent, so it does not join the chain.
    if (probe.has_asset_file) return asset(*open, probe.has_notes_folder);
    // Pushed and popped around the call, so the chain holds exactly the folders from the root to
    // the current one. Two sibling folders are never in it together.
    chain_.push_back(identity);
    container(*open, std::move(probe), depth);
    chain_.pop_back();
  }

  void asset(const format::OpenFolder& open, bool has_notes_folder) {
    ++report_.assets;
    const fs::path folder = core::path_from_utf8(open.path());
    const core::Json content = object_file(open, format::Kind::asset);
    if (has_notes_folder) notes(open);
    // A null comes back when the object file could not be used; that is already reported, so the
    // data file is not asked about.
    if (!content.is_object()) return;
    const fs::path file = format::object_file_path(folder, format::Kind::asset);
    const auto found = content.find("file");
    // Missing, null and empty count as the same fault. The tests run left to right, so `found` is
    // not dereferenced at the end and the text is read only from a string.
    if (found == content.end() || found->is_null() || (found->is_string() && found->get<std::string>().empty())) {
      return problem(file, "names no data file ('file' is missing or empty)");
    }
    if (!found->is_string()) return;  // reported with the field types
    const std::string data =
        format::resolve_stored_path(found->get<std::string>(), text_of(folder), project_root_, core::host_os());
    const fs::file_status status = data_status(open, data);
    // Returns here so that an absent file is not reported a second time as a special file.
    if (!fs::exists(status)) return problem(file, "data file " + data + " does not exist");
    // Scripts read a data file (or a folder of them); a pipe blocks the reader, a device is no data.
    if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
      problem(file, "data file " + data + " is " + special_file_kind(status) + ", not a regular file");
    }
  }

  // The object file's content when it is a JSON map, else null.
  core::Json object_file(const format::OpenFolder& folder, format::Kind kind) {
    const fs::path file = core::path_from_utf8(folder.child(format::object_file_name(kind)));
    core::Json content;
    try {
      // As format::read_object_file reads it, relative to the open folder.
      content = core::parse_json(folder.read(format::object_file_name(kind)), file.string());
      // Thrown into this function's own catch, so that a list or a bare value takes the same way
      // out as a parse error: one problem and a null result.
      if (!content.is_object()) {
        throw core::TypeError("The object file " + core::utf8_from_path(file) + " must hold a JSON map");
      }
    } catch (const std::exception& e) {
      problem(file, e.what());
      // Becomes a JSON null, which callers recognise with is_object().
      return nullptr;
    }
    // Wrongly typed fields are reported but do not make the content unusable; it is returned all
    // the same.
    field_types(file, content, kind);
    return content;
  }

  void field_types(const fs::path& file, const core::Json& content, format::Kind kind) {
    // `content[key]` is read for the message, so each call stands behind a contains() test. An
    // absent field is no problem here.
    const auto expect = [&](const char* key, bool ok, const char* wanted) {
      if (!ok) problem(file, std::string("'") + key + "' must be " + wanted + ", not " + json_type(content[key]));
    };
    for (const char* key : {"type", "description", "created"}) {
      if (content.contains(key)) expect(key, content[key].is_string(), "a text");
    }
    // Unlike the three fields above, a null name is accepted.
    if (content.contains("name")) expect("name", content["name"].is_string() || content["name"].is_null(), "a text");
    if (content.contains("metadata")) expect("metadata", content["metadata"].is_object(), "a map");
    if (content.contains("tags")) {
      const core::Json& tags = content["tags"];
      bool texts = tags.is_array();
      // For a value that is no list, the loop runs over an empty one and `texts` stays false. An
      // empty list passes; ["a", 3] fails on its second item.
      for (const auto& tag : tags.is_array() ? tags : core::Json::array()) texts = texts && tag.is_string();
      expect("tags", texts, "a list of texts");
    }
    if (kind == format::Kind::asset) {
      // Null is accepted for these; asset() itself reports a null `file`.
      for (const char* key : {"file", "creator", "creator_type"}) {
        if (content.contains(key) && !content[key].is_null()) expect(key, content[key].is_string(), "a text");
      }
    }
  }

  // A data file in the Asset's own folder is looked at relative to it; one
  // elsewhere by its path. Either way links are followed.
  static fs::file_status data_status(const format::OpenFolder& asset, const std::string& data) {
    const std::string& folder = asset.path();
    // With folder "/p/a" on a POSIX system, "/p/a/x.csv" passes all four tests and is looked up as
    // "x.csv". "/p/ab/x.csv" fails because the character after the prefix is no separator, and
    // "/p/a/sub/x.csv" because another separator follows; both are looked up by full path.
    if (data.size() > folder.size() + 1 && data.compare(0, folder.size(), folder) == 0 &&
        data[folder.size()] == static_cast<char>(fs::path::preferred_separator) &&
        data.find_first_of("/\\", folder.size() + 1) == std::string::npos) {
      return asset.status(data.substr(folder.size() + 1));
    }
    std::error_code error;
    return fs::status(core::path_from_utf8(data), error);
  }

  // The notes folder of `owner`, reached and read relative to it as the loader reads it.
  void notes(const format::OpenFolder& owner) {
    const fs::path notes_folder = core::path_from_utf8(owner.child(format::notes_folder_name));
    try {
      const std::optional<format::OpenFolder> open = owner.sub(format::notes_folder_name);
      // An absent notes folder is no problem. This matters when the owner could not be listed and
      // notes() was called without knowing whether there is one.
      if (!open) return;
      open->for_each_file([&](const std::string& name) {
        const fs::path note = core::path_from_utf8(open->child(name));
        // Caught per note, so one unreadable note does not keep the rest from being checked.
        try {
          const std::optional<std::string> bytes = open->read_unless_too_large(name);
          if (!bytes) {
            // The shift turns bytes into MiB: 1048576 >> 20 is 1.
            problem(note, "note is larger than " + std::to_string(core::max_project_file_size >> 20) +
                              " MiB; scripts read it as null");
          } else if (!format::decode_note_text(*bytes)) {
            problem(note, "note is not text (not UTF-8); scripts read it as null");
          }
        } catch (const std::exception& e) {
          problem(note, e.what());
        }
      });
    } catch (const fs::filesystem_error& e) {
      problem(notes_folder, "cannot be listed: " + e.code().message());
    }
  }

  // `unlisted`: the folder could not be listed, so whether it holds the file is not known yet.
  void script_associations(const format::OpenFolder& open, bool unlisted) {
    const fs::path folder = core::path_from_utf8(open.path());
    const fs::path file = folder / format::scripts_file_name;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as there and the read below
    // reports it. A file that is truly absent is no problem.
    if (unlisted && !fs::exists(fs::symlink_status(file, error))) return;
    core::Json entries;
    try {
      entries = core::parse_json(open.read(format::scripts_file_name), file.string());
    } catch (const std::exception& e) {
      return problem(file, e.what());
    }
    if (!entries.is_array()) return problem(file, std::string("must hold a list, not ") + json_type(entries));
    // Faulty entries are reported and passed over, so one call shows the faults of the whole list.
    // Numbers in messages start at 1.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const core::Json& entry = entries[i];
      const std::string where = "entry " + std::to_string(i + 1) + ": ";
      if (!entry.is_object()) {
        problem(file, where + "must be a map, not " + json_type(entry));
        continue;
      }
      // A wrong priority or autorun does not skip the entry: its script is still resolved and
      // checked.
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
      // Counts associations, not distinct scripts: a script named by three Containers adds 3.
      ++report_.scripts;
      const std::string script = format::resolve_stored_path(entry["script"].get<std::string>(), text_of(folder),
                                                             project_root_, core::host_os());
      // Many Containers name the same script: each is looked at once.
      auto [known, added] = scripts_.emplace(script, false);
      // emplace leaves an existing entry alone, so `known` then carries the earlier answer. The
      // false given to it is just a placeholder until the file is looked at.
      if (added) {
        std::error_code script_error;
        known->second = fs::is_regular_file(core::path_from_utf8(script), script_error);
      }
      // The lookup is shared but the problem is not: each entry that names the absent script is
      // reported with its own file and number.
      if (!known->second) problem(file, where + "script " + script + " does not exist");
    }
  }

  CheckReport& report_;
  std::string project_root_;
  // Identities from the root down to the current folder, in order; used to find cycles.
  std::vector<format::FolderIdentity> chain_;
  // Folders child() has accepted in the whole walk. The root is not among them; it is covered by
  // being first in `chain_`.
  std::unordered_set<format::FolderIdentity, format::FolderIdentityHash> seen_;
  // Keyed by resolved path, the form in which check_project looks up the requested scripts.
  std::map<std::string, bool> scripts_;
};

}  // namespace

// A root that is not a usable Container gives one problem and no walk. The `scripts` entries are
// checked even then, and as no script was gathered, each path among them is reported as matching
// nothing.
CheckReport check_project(const std::string& root, const core::Json& scripts) {
  CheckReport report;
  const fs::path folder = core::path_from_utf8(root);
  std::error_code error;
  const format::ObjectFiles files = format::probe_object_files(folder, format::ObjectFileTest::any_entry, error);
  Checker checker(report, project_root_of(root));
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
    std::optional<format::OpenFolder> open;
    try {
      open.emplace(root);
    } catch (const fs::filesystem_error& e) {
      checker.problem(folder, std::string("cannot be listed: ") + e.code().message());
    }
    if (open) {
      checker.add_chain(*open);
      checker.container(*open);
    }
  }
  if (!scripts.is_null()) {
    const std::string project_root = project_root_of(root);
    // A single value is treated as a list of one, so "a.py" is handled like ["a.py"]. Null was
    // ruled out above and means that no selection was given.
    for (const auto& entry : scripts.is_array() ? scripts : core::Json::array({scripts})) {
      if (!entry.is_string()) {
        // There is no file to blame, so the option's name takes the place of the path.
        checker.problem("--scripts", "entries must be script paths, not " + entry.dump());
        continue;
      }
      // As the run resolves them: relative to the root given, or in root form.
      const std::string path =
          format::resolve_stored_path(entry.get<std::string>(), root, project_root, core::host_os());
      // Must come after the walk, which fills scripts(). A script that is named but absent on disk
      // still counts as a match here; its absence was reported at the entry that names it.
      if (!checker.scripts().count(path)) checker.problem(path, "given in --scripts, matches no script of the project");
    }
  }
  return report;
}

}  // namespace dorv::analysis
