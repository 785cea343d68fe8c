/*
 * Builds the JSON documents that commands print with --json, and turns an exception into a JSON
 * object for standard error. Reports pass through json_report(), which adds the version, and are
 * written indented; an error is written compactly on one line. append_json() serves callers that
 * assemble a large document themselves.
 */
#include "cli/json_report.hpp"

#include <filesystem>
#include <string_view>

#include "cli/failure_report.hpp"
#include "cli/usage_error.hpp"
#include "core/errors.hpp"
#include "core/json_error.hpp"
#include "core/paths.hpp"
#include "runners/script_failure.hpp"

namespace dorv::cli {

namespace {

std::string dumped(const core::Json& value) { return value.dump(4, ' ', false, core::Json::error_handler_t::replace); }

}  // namespace

// The flag writes straight into on_, so this object must stay at its address until the command
// line is parsed.
CLI::Option* JsonOption::declare(CLI::App* sub, const std::string& help) { return sub->add_flag("--json", on_, help); }

core::Json json_report(const core::Json& fields) {
  core::Json report{{"version", json_report_version}};
  // A "version" among the fields would replace the one set above; run_log_json() leaves out that
  // key for this reason.
  for (const auto& [key, value] : fields.items()) report[key] = value;
  return report;
}

void write_json_report(std::ostream& out, const core::Json& fields) {
  out << dumped(json_report(fields)) << "\n";
  out.flush();
}

// The first line gets no indent, since the caller has already placed it: {"a": 1} at depth 1 keeps
// "{" where it is, puts "a" after 8 spaces and "}" after 4. Splitting at line feeds is sound
// because JSON text escapes those inside strings.
void append_json(const core::Json& value, std::size_t depth, std::string& out) {
  const std::string text = dumped(value);
  const std::string indent = "\n" + std::string(4 * depth, ' ');
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.append(text, start, end - start);
    out += indent;
  }
  out.append(text, start, std::string::npos);
}

core::Json resource_entry(const std::string& kind, const std::string& id, const core::Json& extra) {
  core::Json entry{{"kind", kind}, {"id", id}};
  for (const auto& [key, value] : extra.items()) entry[key] = value;
  return entry;
}

void write_edit_report(std::ostream& out, const CLI::App& command, const EditReport& report) {
  // The command's words below the program: "container add".
  std::string words = command.get_name();
  // Stops at the app without a parent, which is the program: for "dorv container add", words goes
  // from "add" to "container add".
  for (const CLI::App* parent = command.get_parent(); parent && parent->get_parent(); parent = parent->get_parent()) {
    words = parent->get_name() + " " + words;
  }
  write_json_report(out, {{"command", words}, {"made", report.made}, {"changed", report.changed}});
}

void report_made(std::ostream& out, const JsonOption& json, const CLI::App& command, const std::string& kind,
                 const std::string& id, const core::Json& extra) {
  if (!json) {
    out << id << std::endl;
    return;
  }
  EditReport report;
  report.made.push_back(resource_entry(kind, id, extra));
  write_edit_report(out, command, report);
}

core::Json json_error(const std::exception& error) {
  std::string kind = core::error_name(error);
  std::string message = error.what();
  core::Json path = nullptr;
  // An error that fits none of these cases keeps its own name and what() as set above, with a null
  // path.
  if (auto failure = dynamic_cast<const runners::ScriptFailure*>(&error)) {
    kind = "CalledProcessError";
    message = failure->text();
  } else if (auto json = dynamic_cast<const core::JsonParseError*>(&error); json && !json->source().empty()) {
    kind = "JSONDecodeError";
    // The message shows the shortened path, while "path" keeps the source as the error gave it.
    message = "Could not read " + shown_file(json->source()) + ": " +
              core::json_problem_at(json->problem(), json->line(), json->column()) + ".";
    path = json->source();
  } else if (auto fs_error = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
    kind = "OSError";
    // Follows the form of Python's OSError text: "[Errno 2] No such file or directory: '/x'".
    message = "[Errno " + std::to_string(fs_error->code().value()) + "] " + fs_error->code().message();
    if (!fs_error->path1().empty()) {
      path = core::utf8_from_path(fs_error->path1());
      message += ": '" + path.get<std::string>() + "'";
    }
  } else if (dynamic_cast<const UsageError*>(&error) || dynamic_cast<const CLI::ParseError*>(&error)) {
    kind = "UsageError";
  }
  return core::Json{{"error", kind}, {"message", message}, {"path", path}};
}

void write_json_error(std::ostream& out, const std::exception& error) {
  out << json_error(error).dump(-1, ' ', false, core::Json::error_handler_t::replace) << std::endl;
}

// Reads the raw words without the parser, so the answer is available even when parsing the command
// line fails.
bool json_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") return false;
    if (word == "--json") return true;
  }
  return false;
}

}  // namespace dorv::cli
