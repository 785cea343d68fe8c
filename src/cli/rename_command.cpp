/*
 * Renames a resource's folder together with the stored paths that lead into it, and reports what
 * changed. The controller does the work and returns a record of it; this code only turns that
 * record into JSON or into text lines. A dry run takes the same path through the code, so its
 * report differs just in wording and in which paths are shown.
 */
#include "cli/rename_command.hpp"

#include <filesystem>
#include <map>
#include <vector>

#include "cli/json_report.hpp"
#include "controller/resource_ops/rename.hpp"
#include "core/deferred_signals.hpp"
#include "core/terminal_text.hpp"

namespace dorv::cli {

RenameCommand::RenameCommand(CLI::App* sub, std::ostream& out, std::ostream& err)
    : Command(sub), out_(out), err_(err) {
  sub->add_option("PATH", path_, "The Container or Asset whose folder is renamed.")->required();
  sub->add_option("NEW-NAME", name_, "The new folder name, also the resource's new name.")->required();
  sub->add_flag("--dry-run", dry_run_, "Say what would change, and change nothing.");
  wait_.declare(sub);
  json_.declare(sub, "Print what changed (or would) as one JSON document.");
}

namespace {

// The renamed resource and each rewritten file, in the edit report's shape.
EditReport rename_report(const controller::FolderRename& done, bool dry_run) {
  EditReport report;
  // After a dry run the folder still stands at its old place, so the file that tells an Asset from
  // a Container has to be looked for there. After a real rename it is found only under the target.
  const std::string& now = dry_run ? done.folder : done.target;
  const bool asset = std::filesystem::exists(std::filesystem::path(now) / "_asset.json");
  report.changed.push_back(resource_entry(asset ? "asset" : "container", done.target, {{"renamed_from", done.folder}}));
  for (const std::string& file : done.files()) {
    core::Json paths = core::Json::array();
    for (const auto& change : done.changes) {
      if (change.file == file) paths.push_back({{"stored", change.stored}, {"updated", change.updated}});
    }
    // A rewritten file may lie inside the renamed folder, so after a real rename its new path is
    // reported; a dry run gives the path where the file is now.
    report.changed.push_back(resource_entry("file", dry_run ? file : done.after(file), {{"paths", paths}}));
  }
  return report;
}

}  // namespace

void RenameCommand::run() {
  const auto waiting = wait_.scope();
  const std::string path = command_line_path(path_);
  controller::FolderRenameOptions options;
  // The stored name is set to the same text as the new folder name.
  options.own = {{"name", name_}};
  options.dry_run = dry_run_;
  controller::FolderRename done;
  {
    // A stop midway undoes what is done, then ends the program as the signal would.
    const core::DeferredSignals deferred;
    // Nothing but the rename stands in this block, so a stop held back during it takes effect at
    // the closing brace, before any report is written.
    done = controller::rename_folder_updating_paths(path, name_, options);
  }
  for (const std::string& file : done.unreadable) {
    // Goes to the error stream, so that with --json the output stream holds nothing but the
    // document.
    err_ << "Not looked into, it cannot be read: " << core::escape_controls(file) << std::endl;
  }
  if (json_) {
    write_edit_report(out_, *parser(), rename_report(done, dry_run_));
    return;
  }
  out_ << (dry_run_ ? "Would rename " : "Renamed ") << core::escape_controls(done.folder) << " to " << core::escape_controls(done.target)
       << std::endl;
  std::map<std::string, std::vector<const controller::StoredPathChange*>> by_file;
  // The pointers lead into done.changes, which must not be altered while they are in use.
  for (const auto& change : done.changes) by_file[change.file].push_back(&change);
  // The order of the lines comes from files(); the map serves only to look up each file's changes.
  for (const std::string& file : done.files()) {
    out_ << (dry_run_ ? "Would update " : "Updated ") << core::escape_controls(dry_run_ ? file : done.after(file)) << ":";
    const auto& changes = by_file[file];
    for (std::size_t i = 0; i < changes.size(); ++i) {
      // Two changes in one file share a line, as in "Updated F: a -> b, c -> d". Control
      // characters are escaped because names and paths may hold some that would disturb a
      // terminal.
      out_ << (i == 0 ? " " : ", ") << core::escape_controls(changes[i]->stored) << " -> "
           << core::escape_controls(changes[i]->updated);
    }
    out_ << std::endl;
  }
}

}  // namespace dorv::cli
