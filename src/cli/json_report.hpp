#pragma once
// What every `--json` of the program shares: the flag, the document's
// "version" field, and an error said as one JSON object on standard error.
#include <CLI/CLI.hpp>
#include <exception>
#include <ostream>
#include <string>

#include "core/json.hpp"

namespace dorv::cli {

// The format of the reports' documents: raised when a field changes meaning or
// goes away (new fields keep it).
inline constexpr int json_report_version = 1;

// `--json` on a command, with its help text.
class JsonOption {
 public:
  CLI::Option* declare(CLI::App* sub, const std::string& help = "Print the report as one JSON document.");
  bool on() const { return on_; }
  explicit operator bool() const { return on_; }

 private:
  bool on_ = false;
};

// {"version": 1, then the fields of `fields` in order}.
core::Json json_report(const core::Json& fields);
// The report, indent 4 and a line feed; text that is not UTF-8 is replaced, never a failure.
void write_json_report(std::ostream& out, const core::Json& fields);

// What an editing command made and changed, each a list of {"kind", "id", ...}.
struct EditReport {
  core::Json made = core::Json::array();
  core::Json changed = core::Json::array();
};
// {"kind": KIND, "id": ID} and the fields of `extra`.
core::Json resource_entry(const std::string& kind, const std::string& id,
                          const core::Json& extra = core::Json::object());
// {"version", "command": "container add", "made": [...], "changed": [...]}.
void write_edit_report(std::ostream& out, const CLI::App& command, const EditReport& report);

// What a command that makes one resource prints: its id on a line, or with
// --json the report of it alone.
void report_made(std::ostream& out, const JsonOption& json, const CLI::App& command, const std::string& kind,
                 const std::string& id, const core::Json& extra = core::Json::object());

// `value` as JSON text (indent 4) as if it stood `depth` levels deep, for
// writers that stream large documents piece by piece.
void append_json(const core::Json& value, std::size_t depth, std::string& out);

// {"error": KIND, "message": TEXT, "path": FILE or null}: KIND as the failure
// report names the error ("DorvError", "JSONDecodeError", "UsageError",
// "CalledProcessError", ...), the path of the file a JSON or file-system error
// is about.
core::Json json_error(const std::exception& error);
void write_json_error(std::ostream& out, const std::exception& error);

// Whether `--json` stands among the words of a command line (before a "--").
bool json_requested(int argc, char** argv);

}  // namespace dorv::cli
