#pragma once
// What the project-editing commands share: the properties options, paths
// given on the command line, and the checks the desktop makes before it
// calls the controller.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "controller/enums.hpp"
#include "core/json.hpp"
#include "format/edit_lock.hpp"

namespace dorv::cli {

// --name, --type, --description, --tags, --meta KEY=VALUE.
class PropertyOptions {
 public:
  void declare(CLI::App* sub, bool with_name = true);
  // Only what was given, in the object files' key order; `metadata` from
  // --meta, each VALUE read as JSON when it is JSON (3, true, [1, 2]) and
  // as text otherwise. UsageError for a --meta without "=".
  core::Json properties() const;
  // The --name given, or nothing.
  std::optional<std::string> name() const;

 private:
  // A text option given on the command line, even when empty.
  struct Text {
    std::string value;
    CLI::Option* option = nullptr;
    bool given() const { return option && option->count() > 0; }
  };
  Text name_;
  Text type_;
  Text description_;
  std::vector<std::string> tags_;
  std::vector<std::string> meta_;
};

// --no-wait on an editing command, and how its edits wait for another
// process's: refused at once with --no-wait; otherwise, after about a
// second, one line on standard error when it is a terminal.
class EditWaitOption {
 public:
  void declare(CLI::App* sub);
  // Held around the command's edits.
  format::EditWaitingScope scope() const;

 private:
  bool no_wait_ = false;
};

// The line an editing command prints while it waits for the edit lock.
std::string waiting_line(const std::string& root, long holder);

// A path given on the command line: absolute against the working directory
// and normalised, as the controller's operations take ids.
std::string command_line_path(const std::string& text);

// A stored-path text as given: root form stays, anything else becomes a command-line path.
std::string command_line_stored_path(const std::string& text);

// DorvError "{path} is not a Container." unless the folder is one.
void require_container(const std::string& path);

// DorvError "{parent}/{name}: {rule}." for a name the loader would skip or
// that is reserved: a folder typed on the command line is made as named, or
// not at all (the desktop, which makes names from resource names, adjusts them).
void refuse_folder_name(const std::string& parent, const std::string& name);

// The project root that "root:" paths of a resource in `folder` resolve
// against: outward from the folder while each holds exactly one object file.
std::string project_root_of(const std::string& folder);

// --path-type relative|absolute|root, kept as its text.
void declare_path_type(CLI::App* sub, std::string& path_type, const std::string& help);
controller::PathType path_type_named(const std::string& name);

}  // namespace dorv::cli
