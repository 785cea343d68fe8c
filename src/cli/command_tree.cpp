/*
 * Reads a CLI11 command tree into plain CommandInfo records and words their usage lines and option
 * labels. describe() recurses through the sub-commands while describe_option() decides how each
 * value is completed. describe_commands() then corrects COMMAND arguments, which it can do only
 * once all command names are known. Choices travel as text inside an option's type name, so
 * offered_choices() has to write the form that choices_of() parses.
 */
#include "cli/command_tree.hpp"

#include <algorithm>

namespace dorv::cli {

namespace {

// "TEXT:{text,json,dot}": a CLI::IsMember check names its set after the type.
std::vector<std::string> choices_of(const std::string& type_name) {
  // For "TEXT:{text,json,dot}" `open` is 4 and `close` 19, so the set is the 13 characters from
  // position 6, which split into three choices. The split is at each comma, so a choice must not
  // contain a comma or a closing brace. A type name without a set gives an empty list.
  std::vector<std::string> choices;
  const std::size_t open = type_name.find(":{");
  const std::size_t close = type_name.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return choices;
  const std::string set = type_name.substr(open + 2, close - open - 2);
  std::size_t start = 0;
  while (start <= set.size()) {
    const std::size_t comma = set.find(',', start);
    const std::string item = set.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) choices.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return choices;
}

std::string plain_type(const std::string& type_name) {
  const std::size_t colon = type_name.find(':');
  return colon == std::string::npos ? type_name : type_name.substr(0, colon);
}

bool mentions(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

// Flags return early with an empty value_name, which option_label() relies on. For the rest the
// first matching rule decides the completion: a set of choices, then folders, then files.
// "--log-dir" therefore completes folders though its type is TEXT, and a positional CONTAINER
// falls through to files, while a positional NAME gets nothing.
OptionInfo describe_option(const CLI::Option& option) {
  OptionInfo info;
  info.positional = !option.nonpositional();
  if (info.positional) {
    info.names.push_back(option.get_name());
  } else {
    for (const auto& name : option.get_snames()) info.names.push_back("-" + name);
    for (const auto& name : option.get_lnames()) info.names.push_back("--" + name);
  }
  info.help = option.get_description();
  info.required = option.get_required();
  info.repeated = option.get_expected_max() > 1;
  if (option.get_type_size_max() == 0) return info;  // a flag
  const std::string type_name = option.get_type_name();
  info.value_name = info.positional ? option.get_name() : plain_type(type_name);
  info.value_optional = option.get_expected_min() == 0;
  info.choices = choices_of(type_name);
  const bool root = std::find(info.names.begin(), info.names.end(), "--root") != info.names.end();
  // --file, --log-dir: what the name says, whatever the type.
  const std::string long_name = info.names.empty() ? std::string() : info.names.back();
  const bool names_folder = long_name.ends_with("-dir");
  const bool names_file = long_name == "--file" || long_name.ends_with("-file");
  if (!info.choices.empty()) {
    info.completion = ValueCompletion::choices;
  } else if (root || names_folder || mentions(info.value_name, "DIR")) {
    info.completion = ValueCompletion::folders;
  } else if (names_file || mentions(info.value_name, "PATH") || mentions(info.value_name, "FILE") ||
             (info.positional && info.value_name != "NAME")) {
    info.completion = ValueCompletion::files;
  } else {
    info.completion = ValueCompletion::nothing;
  }
  return info;
}

CommandInfo describe(const CLI::App& app, const std::string& parent_path) {
  CommandInfo info;
  info.name = app.get_name();
  info.path = parent_path.empty() ? app.get_name() : parent_path + " " + app.get_name();
  info.help = app.get_description();
  info.footer = app.get_footer();
  for (const CLI::Option* option : app.get_options()) {
    // An empty group is how CLI11 hides an option or a command from help, so hidden ones are left
    // out here too.
    if (option->get_group().empty()) continue;
    info.options.push_back(describe_option(*option));
  }
  // The filter accepts everything on purpose: without an argument CLI11 returns only the
  // sub-commands that were parsed.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_group().empty()) continue;
    info.commands.push_back(describe(*sub, info.path));
  }
  return info;
}

}  // namespace

// The check returns an empty text, which CLI11 takes as success, so the choices are offered but
// other values still pass.
CLI::Validator offered_choices(const std::vector<std::string>& choices) {
  std::string set;
  for (const auto& choice : choices) set += (set.empty() ? "" : ",") + choice;
  // The same form as CLI::IsMember's, which choices_of reads.
  return CLI::Validator([](std::string&) { return std::string(); }, "{" + set + "}");
}

CommandInfo describe_commands(const CLI::App& app) {
  CommandInfo program = describe(app, "");
  // A COMMAND argument (help's) names one of the program's commands.
  std::vector<std::string> names;
  for (const auto& command : program.commands) names.push_back(command.name);
  for (auto& command : program.commands) {
    for (auto& option : command.options) {
      // describe_option() has marked such an argument for file completion; that is replaced here.
      // Only options directly on the program's commands are visited, not those of nested
      // sub-commands.
      if (!option.positional || option.names.front() != "COMMAND") continue;
      option.completion = ValueCompletion::choices;
      option.choices = names;
    }
  }
  return program;
}

// Named options collapse into one "[OPTIONS]" and positionals follow in declared order. With an
// optional, repeated PATH the text is "[OPTIONS] [PATH...]".
std::string usage_arguments(const CommandInfo& command) {
  std::string text;
  const auto named = [](const OptionInfo& option) { return !option.positional; };
  if (std::any_of(command.options.begin(), command.options.end(), named)) text += "[OPTIONS]";
  for (const auto& option : command.options) {
    if (!option.positional) continue;
    const std::string word = option.names.front() + (option.repeated ? "..." : "");
    text += (text.empty() ? "" : " ") + (option.required ? word : "[" + word + "]");
  }
  if (!command.commands.empty()) text += (text.empty() ? "" : " ") + std::string("SUBCOMMAND");
  return text;
}

// Names -r and --root with the value TEXT give "-r, --root TEXT"; a flag ends after its names.
std::string option_label(const OptionInfo& option) {
  if (option.positional) return option.names.front();
  std::string label;
  for (const auto& name : option.names) label += (label.empty() ? "" : ", ") + name;
  if (!option.value_name.empty()) label += " " + option.value_name;
  return label;
}

}  // namespace dorv::cli
