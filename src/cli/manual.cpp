/*
 * Produces the manual pages, as plain text or roff, from the description of the command-line
 * parser and the hand-written manual texts. page_of() gathers both sources into one Page, and
 * text_page() and roff_page() only lay that Page out, so the two forms have the same content.
 * HelpCommand::run() describes the whole program from its top-level parser, then picks the page.
 * Commands are compared by address, so a CommandInfo handed to page_of() has to be an element of
 * the program passed with it, not a copy.
 */
#include "cli/manual.hpp"

#include <iostream>
#include <sstream>

#include "cli/usage_error.hpp"
#include "core/version.hpp"

namespace dorv::cli {

namespace {

struct Item {
  std::string term;
  std::string text;
};

// With literal_terms set, both writers keep each paragraph on a line of its own, as the command
// lines of SYNOPSIS need; otherwise paragraphs are filled.
struct Section {
  std::string heading;
  std::vector<std::string> paragraphs;
  std::vector<Item> items;
  bool literal_terms = false;  // examples: the terms are command lines
};

struct Page {
  std::string name;  // dorv-run
  // Stands after the dash in the NAME section, without a final full stop.
  std::string summary;
  std::vector<Section> sections;
};

// Null when a command has no hand-written text; page_of() then falls back on its help and leaves
// out the examples, environment and exit status.
const ManualText* text_of(const std::string& command) {
  for (const auto& text : manual_texts()) {
    if (command == text.command) return &text;
  }
  return nullptr;
}

// Blank lines separate paragraphs and single line feeds become spaces: "a\nb\n\nc" gives "a b" and
// "c".
std::vector<std::string> paragraphs_of(const std::string& text) {
  std::vector<std::string> paragraphs;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\n\n", start);
    // The last paragraph runs to the end of the text; start then lands beyond the size and ends
    // the loop.
    if (end == std::string::npos) end = text.size();
    std::string paragraph = text.substr(start, end - start);
    for (char& c : paragraph) {
      if (c == '\n') c = ' ';
    }
    if (!paragraph.empty()) paragraphs.push_back(paragraph);
    start = end + 2;
  }
  return paragraphs;
}

std::vector<Item> option_items(const CommandInfo& command) {
  std::vector<Item> items;
  for (const auto& option : command.options) {
    std::string text = option.help;
    // The choices are appended only when the help does not mention the first of them, to avoid
    // listing them twice. An option completed by choices must have at least one, as front() is
    // taken.
    if (option.completion == ValueCompletion::choices && text.find(option.choices.front()) == std::string::npos) {
      std::string choices;
      for (const auto& choice : option.choices) choices += (choices.empty() ? "" : ", ") + choice;
      text += " One of: " + choices + ".";
    }
    items.push_back({option_label(option), text});
  }
  return items;
}

std::vector<Item> manual_items(const std::vector<ManualItem>& given) {
  std::vector<Item> items;
  for (const auto& item : given) items.push_back({item.term, item.meaning});
  return items;
}

const CommandInfo* find_command(const CommandInfo& program, const std::string& name) {
  for (const auto& command : program.commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// "run", "dorv-run" and "dorv run" name one page; "", "dorv" the program's.
const CommandInfo& command_named(const CommandInfo& program, const std::string& given) {
  std::string name = given;
  if (name.empty() || name == program.name) return program;
  // "dorv-run" loses its first five characters and is looked up as "run". The result refers into
  // program, which must outlive it.
  if (name.rfind(program.name + "-", 0) == 0) name = name.substr(program.name.size() + 1);
  if (const CommandInfo* command = find_command(program, name)) return *command;
  throw UsageError("no command is named '" + given + "'");
}

Page page_of(const CommandInfo& program, const CommandInfo& command) {
  // Identity, not the name, decides whether this is the program's own page.
  const bool top = &command == &program;
  Page page;
  page.name = top ? program.name : program.name + "-" + command.name;
  page.summary = command.help;
  if (!page.summary.empty() && page.summary.back() == '.') page.summary.pop_back();
  // "Dorv: organise ...": the page's name says whose it is.
  const std::size_t colon = page.summary.find(": ");
  // "Dorv: organise files" has its colon at 4, the length of "dorv", so the summary becomes
  // "organise files". A colon further along belongs to the sentence and stays.
  if (top && colon != std::string::npos && colon == program.name.size()) page.summary = page.summary.substr(colon + 2);
  const ManualText* text = text_of(top ? program.name : command.name);

  Section synopsis{"SYNOPSIS", {}, {}, true};
  synopsis.paragraphs.push_back(command.path + " " + usage_arguments(command));
  for (const auto& sub : command.commands) synopsis.paragraphs.push_back(sub.path + " " + usage_arguments(sub));
  page.sections.push_back(synopsis);

  Section description{"DESCRIPTION", {}, {}, false};
  description.paragraphs = paragraphs_of(text ? text->description : command.help);
  if (!command.footer.empty()) description.paragraphs.push_back(command.footer);
  page.sections.push_back(description);

  if (top) {
    Section commands{"COMMANDS", {}, {}, false};
    for (const auto& sub : command.commands) {
      // Closes the help with a full stop if it lacks one, because the "See" sentence follows; an
      // empty help stays empty.
      const std::string help = sub.help.empty() || sub.help.back() == '.' ? sub.help : sub.help + ".";
      commands.items.push_back({sub.name, help + " See " + program.name + "-" + sub.name + "(1)."});
    }
    page.sections.push_back(commands);
    page.sections.push_back({"OPTIONS", {}, option_items(command), false});
  } else {
    page.sections.push_back({"OPTIONS", {}, option_items(command), false});
    // Nested commands have no page of their own here, so each gets a section with its help and
    // options on its parent's page.
    for (const auto& sub : command.commands) {
      Section section{"COMMAND: " + sub.path, {sub.help}, option_items(sub), false};
      page.sections.push_back(section);
    }
  }
  if (text && !text->examples.empty()) page.sections.push_back({"EXAMPLES", {}, manual_items(text->examples), true});
  if (text && !text->environment.empty()) {
    page.sections.push_back({"ENVIRONMENT", {}, manual_items(text->environment), false});
  }
  if (text && !text->exit_status.empty()) {
    page.sections.push_back({"EXIT STATUS", {}, manual_items(text->exit_status), false});
  }
  Section see_also{"SEE ALSO", {}, {}, false};
  std::string also;
  if (!top) also = program.name + "(1)";
  for (const auto& sub : program.commands) {
    // A page does not refer to itself. On the program's page no entry is skipped, as command is
    // then the program.
    if (&sub == &command) continue;
    also += (also.empty() ? "" : ", ") + program.name + "-" + sub.name + "(1)";
  }
  if (top) also += ", " + program.name + "-desktop(1)";
  see_also.paragraphs.push_back(also);
  page.sections.push_back(see_also);
  return page;
}

// ---- plain text --------------------------------------------------------

void wrap(std::ostream& out, const std::string& text, std::size_t indent, std::size_t width = 79) {
  // Reading word by word collapses runs of spaces and line feeds, so the text is refilled whatever
  // its original line breaks.
  std::istringstream words(text);
  std::string word, line;
  const std::string margin(indent, ' ');
  while (words >> word) {
    // The 1 is the space before the word. At indent 8, a line of 66 characters still takes a word
    // of 4 (79 in all) but not one of 5. A word too long for the width gets its own line uncut.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out << margin << line << "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out << margin << line << "\n";
}

std::string text_page(const Page& page) {
  std::ostringstream out;
  std::string title;
  // The cast matters: toupper is undefined for negative values, which a plain char may hold.
  for (char c : page.name) title += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  out << title << "(1)\n\nNAME\n    " << page.name << " - " << page.summary << "\n";
  for (const auto& section : page.sections) {
    out << "\n" << section.heading << "\n";
    for (std::size_t i = 0; i < section.paragraphs.size(); ++i) {
      if (section.literal_terms) {
        out << "    " << section.paragraphs[i] << "\n";
      } else {
        // Filled paragraphs are set apart by a blank line, whereas the command lines of SYNOPSIS
        // stay together.
        if (i > 0) out << "\n";
        wrap(out, section.paragraphs[i], 4);
      }
    }
    if (!section.paragraphs.empty() && !section.items.empty()) out << "\n";
    for (const auto& item : section.items) {
      out << "    " << item.term << "\n";
      wrap(out, item.text, 8);
    }
  }
  return out.str();
}

// ---- roff --------------------------------------------------------------

std::string roff_escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\e";
    } else if (c == '-') {
      escaped += "\\-";
    } else {
      escaped += c;
    }
  }
  // A line starting with a dot or quote would be a request.
  if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) escaped = "\\&" + escaped;
  return escaped;
}

std::string roff_page(const Page& page) {
  std::ostringstream out;
  std::string title;
  for (char c : page.name) title += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The empty argument after the section number is the page's date.
  out << ".TH " << roff_escaped(title) << " 1 \"\" \"dorv " << core::version << "\" \"Dorv Manual\"\n"
      << ".SH NAME\n"
      << roff_escaped(page.name) << " \\- " << roff_escaped(page.summary) << "\n";
  for (const auto& section : page.sections) {
    out << ".SH \"" << roff_escaped(section.heading) << "\"\n";
    for (std::size_t i = 0; i < section.paragraphs.size(); ++i) {
      if (section.literal_terms) {
        // Without ".br" between them, roff would fill successive command lines into one paragraph.
        out << (i == 0 ? "" : ".br\n") << ".B " << roff_escaped(section.paragraphs[i]) << "\n";
      } else {
        out << (i == 0 ? "" : ".PP\n") << roff_escaped(section.paragraphs[i]) << "\n";
      }
    }
    for (const auto& item : section.items) {
      // ".TP" takes the next line as the tag and indents what follows, so term and text must be on
      // separate lines in this order.
      out << ".TP\n"
          << (section.literal_terms ? ".B " : ".B ") << roff_escaped(item.term) << "\n"
          << roff_escaped(item.text) << "\n";
    }
  }
  return out.str();
}

}  // namespace

// The program's page comes first, then one per direct sub-command; manual_roff() and manual_text()
// accept each of these names.
std::vector<std::string> manual_page_names(const CommandInfo& program) {
  std::vector<std::string> names = {program.name};
  for (const auto& command : program.commands) names.push_back(program.name + "-" + command.name);
  return names;
}

std::string manual_roff(const CommandInfo& program, const std::string& command) {
  return roff_page(page_of(program, command_named(program, command)));
}

std::string manual_text(const CommandInfo& program, const std::string& command) {
  return text_page(page_of(program, command_named(program, command)));
}

HelpCommand::HelpCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("COMMAND", command_, "The command whose manual page to show (none: dorv's own).");
  // What the build writes the installed pages with.
  sub->add_flag("--roff", roff_, "Write the page in roff.")->group("");
  sub->add_flag("--list", list_, "List the page names.")->group("");
}

void HelpCommand::run() {
  // The help command's own parser knows only itself, so the climb to the top is needed to describe
  // the other commands.
  const CLI::App* app = parser();
  while (app->get_parent()) app = app->get_parent();
  const CommandInfo program = describe_commands(*app);
  // --list is answered first, so a COMMAND or --roff given with it has no effect.
  if (list_) {
    for (const auto& name : manual_page_names(program)) out_ << name << "\n";
    out_.flush();
    return;
  }
  // "dorv help container make" shows the container page, which holds make.
  const std::string command = command_.empty() ? std::string() : command_.front();
  out_ << (roff_ ? manual_roff(program, command) : manual_text(program, command));
  out_.flush();
}

}  // namespace dorv::cli
