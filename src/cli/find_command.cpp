/*
 * Searches a store for the Containers and Assets that match a JSON query and prints them as ids,
 * formatted lines or one JSON document. FindCommand::run() parses the query and the format text
 * first, so that a mistake in either is reported before the store is opened. The format's fields
 * are checked only after the search, because a field may be known solely from a found object, but
 * still before a line is printed. A parsed format holds one literal more than it has fields, and
 * formatted() relies on that.
 */
#include "cli/find_command.hpp"

#include <set>

#include "cli/record_list.hpp"
#include "cli/usage_error.hpp"
#include "core/json_error.hpp"
#include "core/records.hpp"
#include "core/terminal_text.hpp"

namespace dorv::cli {

namespace {

using ObjectPtr = store::LocalCollection::ObjectPtr;
using Code = store::Criterion::Operator::Code;

// A criterion of another kind carries no operators, so it passes at once.
void check_operators(const std::string& name, const store::Criterion& criterion) {
  if (criterion.kind() != store::Criterion::Kind::operators) return;
  for (const auto& op : criterion.operator_list()) {
    if (op.code == Code::unknown) {
      std::string hint;
      // A name without '$' suggests a nested key was meant: {"metadata": {"site": "north"}}
      // arrives here with name "metadata" and operator "site", and the hint offers
      // 'metadata.site'.
      if (op.name.empty() || op.name[0] != '$')
        hint = " (a map in a query holds operators; '" + name + "." + op.name + "' names a key inside '" + name + "')";
      throw UsageError("QUERY: unknown operator '" + op.name + "' under '" + name + "'" + hint);
    }
    // {"type": {"$in": "raw"}} stops here because its operand is a string; the message quotes the
    // operand as JSON.
    if (op.code == Code::in && op.operand.kind() != store::Criterion::Kind::list) {
      throw UsageError("QUERY: '$in' under '" + name + "' takes a list, not " + op.operand.value().dump());
    }
  }
}

// The value under a dot path, or null when a step is missing or no map.
const core::Json* field_value(const store::LocalObject& object, const std::string& field) {
  // For "metadata.site", dot is 8, so "metadata" is looked up in the object; the loop then takes
  // "site" from position 9 and ends, as no further dot is found. Without a dot the whole name is
  // the first and last step.
  std::size_t dot = field.find('.');
  const core::Json* value = object.find(field.substr(0, dot));
  while (value && dot != std::string::npos) {
    const std::size_t start = dot + 1;
    dot = field.find('.', start);
    // A step through a string, a number or a list counts as missing, so formatted() leaves that
    // column empty.
    if (!value->is_object()) return nullptr;
    const auto it = value->find(field.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    value = it == value->end() ? nullptr : &*it;
  }
  return value;
}

// A --format field is known when it is a property of the kind's records or
// a key one of the found objects holds.
void check_fields(const FindFormat& format, const std::vector<ObjectPtr>& containers,
                  const std::vector<ObjectPtr>& assets, bool with_containers, bool with_assets) {
  // The property names come from default-constructed records, so they are known even when the
  // search found nothing.
  std::set<std::string> known;
  if (with_containers) {
    const core::Container record;
    known.insert(record.begin(), record.end());
  }
  if (with_assets) {
    const core::Asset record;
    known.insert(record.begin(), record.end());
  }
  for (const std::string& field : format.fields) {
    // Only the first step is checked: 'metadata.site' passes once 'metadata' is known, and a
    // record without that inner key prints an empty value.
    const std::string top = field.substr(0, field.find('.'));
    if (top.empty()) throw UsageError("--format: empty field name in {" + field + "}");
    if (known.count(top)) continue;
    bool held = false;
    for (const auto* objects : {&containers, &assets}) {
      for (const auto& object : *objects) {
        // held receives the result of the comparison, not the pointer. This break leaves one list,
        // and the test below leaves the loop over both.
        if ((held = object->find(top) != nullptr)) break;
      }
      if (held) break;
    }
    if (!held) {
      std::string names;
      for (const std::string& name : known) names += (names.empty() ? "" : ", ") + name;
      throw UsageError("--format: unknown field '" + top + "' (fields: " + names + ")");
    }
    // A later field with the same first step, such as {metadata.day} after {metadata.site}, then
    // needs no second pass over the objects.
    known.insert(top);
  }
}


}  // namespace

store::Query parse_find_query(const std::string& text) {
  core::Json value;
  try {
    value = core::parse_json(text, "QUERY");
  } catch (const core::JsonParseError& e) {
    std::string problem = core::json_problem_at(e.problem(), e.line(), e.column());
    // The parser's wording speaks of a file, but this text came from the command line. Both
    // phrases are nine characters long, hence the replaced range.
    if (problem.rfind("the file ", 0) == 0) problem.replace(0, 9, "the text ");
    throw UsageError("QUERY is not JSON: " + problem + ": " + text);
  }
  if (!value.is_object()) {
    throw UsageError("QUERY must be a JSON object of properties and criteria, not " + std::string(value.type_name()) +
                     ": " + text);
  }
  store::Query query = store::query_from_json(value);
  for (const auto& [name, criterion] : query) check_operators(name, criterion);
  return query;
}

FindFormat parse_find_format(const std::string& text) {
  FindFormat format;
  std::string literal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Doubled braces are tested before single ones, otherwise "{{" would open a field. Positions
    // in the error messages count from 1.
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      literal += c;
      ++i;
    } else if (c == '{') {
      const std::size_t end = text.find('}', i + 1);
      if (end == std::string::npos) throw UsageError("--format: '{' at " + std::to_string(i + 1) + " is never closed");
      format.literals.push_back(std::move(literal));
      // A moved-from string has no guaranteed content, so it is cleared before the next literal is
      // collected.
      literal.clear();
      format.fields.push_back(text.substr(i + 1, end - i - 1));
      // Continues at the closing brace, which the loop then steps over. In "{a}}}" the field is
      // "a" and the remaining "}}" becomes a literal brace.
      i = end;
    } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == 'n' || text[i + 1] == '\\')) {
      // As the shell's printf reads them: a tab between columns is the common case.
      literal += text[i + 1] == 't' ? '\t' : text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else if (c == '}') {
      throw UsageError("--format: lone '}' at " + std::to_string(i + 1) + " (write '}}' for a brace)");
    } else {
      literal += c;
    }
  }
  // The text after the last field is stored even when empty, which keeps literals one longer than
  // fields: "{_id}\t{name}" gives the literals "", tab, "" and the fields "_id", "name".
  format.literals.push_back(std::move(literal));
  return format;
}

std::string formatted(const FindFormat& format, const store::LocalObject& object) {
  // Needs a format from parse_find_format; a default-constructed one has no first literal.
  std::string line = format.literals.front();
  for (std::size_t k = 0; k < format.fields.size(); ++k) {
    const core::Json* value = field_value(object, format.fields[k]);
    if (value && value->is_string()) {
      line += core::escape_controls(value->get_ref<const std::string&>());
    } else if (value && !value->is_null()) {
      // Bytes that are not UTF-8 are replaced, where the default handler would throw in the middle
      // of the output.
      line += core::escape_controls(value->dump(-1, ' ', false, core::Json::error_handler_t::replace));
    }
    // The literal is added even after a missing value, so later columns keep their place. Literals
    // are not escaped, which lets the format's own tabs and line feeds through.
    line += format.literals[k + 1];
  }
  return line;
}

FindCommand::FindCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("QUERY", query_,
                  "A JSON object of the store's query language, as analysis scripts pass to find_assets: "
                  "'{\"type\": \"raw\", \"metadata.site\": {\"$in\": [\"north\"]}}' (default {}: everything).");
  sub->add_option("-r,--root", root_, "Path of the root Container (default: the current folder).");
  sub->add_flag("--containers", containers_, "Search the Containers.");
  sub->add_flag("--assets", assets_, "Search the Assets (the default; with --containers, both).");
  auto* null = sub->add_flag("-0,--null", null_, "End each id (or --format line) with a NUL instead of a line feed.");
  auto* json = json_.declare(sub, "Print the records found as one JSON document.");
  // The option is kept because run() asks for its count: an empty --format text still counts as
  // given and prints an empty line per record.
  format_option_ = sub->add_option("--format", format_,
                                   "One line per record: {field} names a field ({metadata.site} a key inside one), "
                                   "'{{' and '}}' are braces; for example '{_id}\\t{name}\\t{file}'.");
  // The parser refuses --json together with either of the others, so run() need not rank them.
  json->excludes(null);
  json->excludes(format_option_);
  sub->footer("Containers come first, each kind in pre-order. Exit status 0 whether anything matched or not.");
}

void FindCommand::run() {
  const store::Query query = parse_find_query(query_);
  const bool with_containers = containers_;
  // With neither flag the Assets are searched, with --containers alone only the Containers, with
  // both flags both kinds.
  const bool with_assets = assets_ || !containers_;
  FindFormat format;
  if (format_option_->count() > 0) format = parse_find_format(format_);

  const store::LocalDB db(store::absolute_root(root_));
  std::vector<ObjectPtr> containers, assets;
  if (with_containers) containers = db.containers().find(query);
  if (with_assets) assets = db.assets().find(query);

  if (json_) {
    // The document is put together by hand around the record lists. "version" always comes first,
    // so each list that follows can start with its comma.
    std::string buffer = "{\n    \"version\": " + std::to_string(json_report_version);
    if (with_containers) {
      buffer += ",\n    \"containers\": ";
      append_records(containers, buffer, out_);
    }
    if (with_assets) {
      buffer += ",\n    \"assets\": ";
      append_records(assets, buffer, out_);
    }
    buffer += "\n}\n";
    out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out_.flush();
    return;
  }
  // Must follow the search, whose objects it inspects, and precede the first write, so that an
  // unknown field leaves no partial output.
  if (format_option_->count() > 0) check_fields(format, containers, assets, with_containers, with_assets);
  const char end = null_ ? '\0' : '\n';
  std::string buffer;
  for (const auto* objects : {&containers, &assets}) {
    for (const auto& object : *objects) {
      if (format_option_->count() > 0) {
        buffer += formatted(format, *object);
      } else {
        // A NUL ends an id that may hold any byte; a line holds its controls escaped.
        buffer += null_ ? object->id() : core::escape_controls(object->id());
      }
      buffer += end;
      // Output goes out in pieces of about 64 KiB, so memory does not grow with the whole listing;
      // the write after the loops sends the rest. The length is passed explicitly because the
      // buffer may contain NULs.
      if (buffer.size() >= (1u << 16)) {
        out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
      }
    }
  }
  out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  out_.flush();
}

}  // namespace dorv::cli
