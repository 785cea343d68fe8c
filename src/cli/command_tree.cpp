#include "cli/command_tree.hpp"

#include <algorithm>

namespace dorv::cli {

namespace {

// "TEXT:{text,json,dot}": a CLI::IsMember check names its set after the type.
std::vector<std::string> choices_of(const std::string& type_name) {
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

OptionSpec describe_option(const CLI::Option& option) {
  OptionSpec spec;
  spec.positional = !option.nonpositional();
  if (spec.positional) {
    spec.names.push_back(option.get_name());
  } else {
    for (const auto& name : option.get_snames()) spec.names.push_back("-" + name);
    for (const auto& name : option.get_lnames()) spec.names.push_back("--" + name);
  }
  spec.help = option.get_description();
  spec.required = option.get_required();
  spec.repeated = option.get_expected_max() > 1;
  if (option.get_type_size_max() == 0) return spec;  // a flag
  const std::string type_name = option.get_type_name();
  spec.value_name = spec.positional ? option.get_name() : plain_type(type_name);
  spec.value_optional = option.get_expected_min() == 0;
  spec.choices = choices_of(type_name);
  const bool root = std::find(spec.names.begin(), spec.names.end(), "--root") != spec.names.end();
  // --file, --log-dir: what the name says, whatever the type.
  const std::string long_name = spec.names.empty() ? std::string() : spec.names.back();
  const bool names_folder = long_name.ends_with("-dir");
  const bool names_file = long_name == "--file" || long_name.ends_with("-file");
  if (!spec.choices.empty()) {
    spec.completion = ValueCompletion::choices;
  } else if (root || names_folder || mentions(spec.value_name, "DIR")) {
    spec.completion = ValueCompletion::folders;
  } else if (names_file || mentions(spec.value_name, "PATH") || mentions(spec.value_name, "FILE") ||
             (spec.positional && spec.value_name != "NAME")) {
    spec.completion = ValueCompletion::files;
  } else {
    spec.completion = ValueCompletion::nothing;
  }
  return spec;
}

CommandSpec describe(const CLI::App& app, const std::string& parent_path) {
  CommandSpec spec;
  spec.name = app.get_name();
  spec.path = parent_path.empty() ? app.get_name() : parent_path + " " + app.get_name();
  spec.help = app.get_description();
  spec.footer = app.get_footer();
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty()) continue;
    spec.options.push_back(describe_option(*option));
  }
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_group().empty()) continue;
    spec.commands.push_back(describe(*sub, spec.path));
  }
  return spec;
}

}  // namespace

CLI::Validator offered_choices(const std::vector<std::string>& choices) {
  std::string set;
  for (const auto& choice : choices) set += (set.empty() ? "" : ",") + choice;
  // The same form as CLI::IsMember's, which choices_of reads.
  return CLI::Validator([](std::string&) { return std::string(); }, "{" + set + "}");
}

CommandSpec describe_commands(const CLI::App& app) {
  CommandSpec program = describe(app, "");
  // A COMMAND argument (help's) names one of the program's commands.
  std::vector<std::string> names;
  for (const auto& command : program.commands) names.push_back(command.name);
  for (auto& command : program.commands) {
    for (auto& option : command.options) {
      if (!option.positional || option.names.front() != "COMMAND") continue;
      option.completion = ValueCompletion::choices;
      option.choices = names;
    }
  }
  return program;
}

std::string usage_arguments(const CommandSpec& command) {
  std::string text;
  const auto named = [](const OptionSpec& option) { return !option.positional; };
  if (std::any_of(command.options.begin(), command.options.end(), named)) text += "[OPTIONS]";
  for (const auto& option : command.options) {
    if (!option.positional) continue;
    const std::string word = option.names.front() + (option.repeated ? "..." : "");
    text += (text.empty() ? "" : " ") + (option.required ? word : "[" + word + "]");
  }
  if (!command.commands.empty()) text += (text.empty() ? "" : " ") + std::string("SUBCOMMAND");
  return text;
}

std::string option_label(const OptionSpec& option) {
  if (option.positional) return option.names.front();
  std::string label;
  for (const auto& name : option.names) label += (label.empty() ? "" : ", ") + name;
  if (!option.value_name.empty()) label += " " + option.value_name;
  return label;
}

}  // namespace dorv::cli
