/*
 * Turns command-line text into the values the editing commands work with: resource properties as
 * JSON, normalised absolute paths, a path type and an edit-waiting policy. Each options class
 * binds its members to CLI11 options in declare(), so declare() comes first, parsing fills the
 * members, and the getters are read afterwards. The free functions take plain strings and either
 * return a converted value or throw: UsageError for malformed arguments, DorvError for a folder or
 * name that is refused.
 */
#include "cli/resource_options.hpp"

#include <filesystem>
#include <iostream>

#include "cli/progress_display.hpp"
#include "cli/usage_error.hpp"
#include "controller/dorv_error.hpp"
#include "controller/resource_ops/classify.hpp"
#include "core/paths.hpp"
#include "core/terminal_text.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"
#include "format/stored_paths.hpp"

namespace dorv::cli {
namespace fs = std::filesystem;

// With with_name false, name_.option stays null, so given() is false, name() returns nothing and
// properties() has no "name" key.
void PropertyOptions::declare(CLI::App* sub, bool with_name) {
  if (with_name) name_.option = sub->add_option("--name", name_.value, "Name of the resource.");
  type_.option = sub->add_option("--type", type_.value, "Type of the resource.");
  description_.option = sub->add_option("--description", description_.value, "Description of the resource.");
  sub->add_option("--tags", tags_, "Tags, separated by commas or given one by one.")->delimiter(',');
  sub->add_option("--meta", meta_,
                  "Metadata entry KEY=VALUE (repeatable); VALUE is read as JSON when it is JSON (3, true, "
                  "[1, 2]), as text otherwise.");
}

std::optional<std::string> PropertyOptions::name() const {
  if (!name_.given()) return std::nullopt;
  return name_.value;
}

core::Json PropertyOptions::properties() const {
  core::Json properties = core::Json::object();
  if (name_.given()) properties["name"] = name_.value;
  if (type_.given()) properties["type"] = type_.value;
  if (description_.given()) properties["description"] = description_.value;
  // Tags and metadata go by emptiness, not by option count: an empty list leaves the key out
  // instead of writing an empty value.
  if (!tags_.empty()) properties["tags"] = tags_;
  if (!meta_.empty()) {
    core::Json metadata = core::Json::object();
    for (const std::string& entry : meta_) {
      const std::size_t equals = entry.find('=');
      // The first "=" splits the entry, so "a=b=c" gives key "a" and value "b=c". "=x" is refused
      // as well, since its key would be empty.
      if (equals == std::string::npos || equals == 0) {
        throw UsageError("--meta takes KEY=VALUE, not '" + entry + "'");
      }
      const std::string value = entry.substr(equals + 1);
      core::Json parsed;
      try {
        parsed = core::parse_json(value, "--meta");
      } catch (const core::Json::parse_error&) {
        // A value that does not parse is kept as typed: "n=3" stores the number 3, "n=abc" the
        // string "abc".
        parsed = value;
      }
      // A key given twice keeps its last value.
      metadata[entry.substr(0, equals)] = parsed;
    }
    properties["metadata"] = metadata;
  }
  return properties;
}

void EditWaitOption::declare(CLI::App* sub) {
  sub->add_flag("--no-wait", no_wait_, "Fail at once when another edit of the project is in progress.");
}

format::EditWaitingScope EditWaitOption::scope() const {
  format::EditWaiting waiting;
  waiting.wait = !no_wait_;
  // Without a terminal no notice is set, so logs and pipes get no waiting line from here.
  if (is_terminal(stderr)) {
    waiting.notice = [](const fs::path& root, long holder) {
      std::cerr << waiting_line(core::utf8_from_path(root), holder) << std::endl;
    };
  }
  return format::EditWaitingScope(std::move(waiting));
}

std::string waiting_line(const std::string& root, long holder) {
  // A holder of 0 or less means the process is not known, and the pid part is left out.
  return "Waiting for another edit of " + core::escape_controls(root) + " to finish" +
         (holder > 0 ? " (pid " + std::to_string(holder) + ")" : std::string()) + "...";
}

std::string command_line_path(const std::string& text) {
  // Checked before fs::absolute, so an empty argument is reported as a usage error.
  if (text.empty()) throw UsageError("an empty path names no folder or file");
  // fs::absolute resolves no symbolic links and does not need the path to exist, so a folder still
  // to be created can be named too.
  return format::normalize_path(core::utf8_from_path(fs::absolute(core::path_from_utf8(text))));
}

std::string command_line_stored_path(const std::string& text) {
  if (format::path_type(text) == format::PathForm::root) return text;
  return command_line_path(text);
}

void require_container(const std::string& path) {
  if (controller::resource_type(path) != controller::Resource::container) {
    throw controller::DorvError(path + " is not a Container.");
  }
}

void refuse_folder_name(const std::string& parent, const std::string& name) {
  // An empty rule means the name is accepted; otherwise the text says why not and ends the
  // message.
  const std::string rule = format::refused_folder_name(name);
  if (!rule.empty()) {
    throw controller::DorvError(core::utf8_from_path(core::path_from_utf8(parent) / core::path_from_utf8(name)) + ": " +
                                rule + ".");
  }
}

std::string project_root_of(const std::string& folder) {
  return core::utf8_from_path(format::project_root_of(core::path_from_utf8(folder)));
}

void declare_path_type(CLI::App* sub, std::string& path_type, const std::string& help) {
  sub->add_option("--path-type", path_type, help)->check(CLI::IsMember({"relative", "absolute", "root"}));
}

controller::PathType path_type_named(const std::string& name) {
  // declare_path_type() lets the parser accept just the three names; the fallback covers a text
  // that names no path type, such as one left empty.
  return controller::enum_from_name<controller::PathType>(name).value_or(controller::PathType::relative);
}

}  // namespace dorv::cli
