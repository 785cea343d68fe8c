/*
 * Writes a shell completion script from the tree of commands. CompletionCommand::run climbs to the
 * top parser, has describe_commands turn it into a CommandInfo tree and hands that to
 * completion_script, which picks the writer for the shell. Each writer walks the tree with
 * each_command and puts names, choices and help texts into the script as plain text, so a script
 * has to be written again when the commands change. The bash and fish scripts work out a command
 * path such as "dorv container make" from the typed words and look up what to offer by it; the zsh
 * script has a function per command that calls the next one down.
 */
#include "cli/completion.hpp"

#include <functional>
#include <iostream>
#include <sstream>

namespace dorv::cli {

namespace {

// Every command below (and with) `command`, parents first.
void each_command(const CommandInfo& command, const std::function<void(const CommandInfo&)>& visit) {
  visit(command);
  for (const auto& sub : command.commands) each_command(sub, visit);
}

// `between` is left out while the text is still empty, so {"-r", "--root"} with "," gives
// "-r,--root" and an empty list gives "".
std::string joined(const std::vector<std::string>& words, const std::string& between = " ") {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

// A help text's first sentence, on one line: what a completion menu shows.
std::string summary(const std::string& help) {
  // Without a ". " find returns npos and substr keeps the whole text, whose last period is then
  // dropped: "Make or add Assets." becomes "Make or add Assets".
  std::string text = help.substr(0, help.find(". "));
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A menu entry takes one line of the script, so a line break or tab in the help must not reach
  // it.
  for (char& c : text) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

// Inside '...' in a POSIX shell or zsh.
std::string single_quoted(const std::string& text) {
  // A quote cannot be escaped inside '...', so each one closes the string, adds an escaped quote
  // and opens it again: it's becomes it'\''s. The caller writes the outer quotes.
  std::string quoted;
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted;
}

// A flag has no value name. A positional can have one, but no option name stands before its value,
// so the previous word cannot announce it.
bool takes_value(const OptionInfo& option) { return !option.positional && !option.value_name.empty(); }

// ---- bash --------------------------------------------------------------

std::string bash_script(const CommandInfo& program) {
  // The script's main function works in three steps: a loop over the words before the cursor finds
  // the command path, a case on path and previous word completes an option's value, and a last
  // case on the path alone offers options, sub-commands, choices or files.
  std::ostringstream out;
  out << "# bash completion for " << program.name << ", written by `" << program.name << " completion bash`\n";
  // Words split at blanks; folder and file names only at line ends.
  out << "_" << program.name << "_words() {\n"
      << "  local IFS=$' \\t\\n'\n"
      << "  COMPREPLY=($(compgen -W \"$1\" -- \"$cur\"))\n"
      << "}\n"
      << "_" << program.name << "_paths() {\n"
      << "  local IFS=$'\\n'\n"
      << "  compopt -o filenames 2>/dev/null\n"
      << "  COMPREPLY=($(compgen \"$1\" -- \"$cur\"))\n"
      << "}\n\n";
  out << "_" << program.name << "() {\n"
      << "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\" path=\"" << program.name << "\" i\n"
      << "  ((COMP_CWORD > 0)) && prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      << "  COMPREPLY=()\n"
      << "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      << "    case \"$path|${COMP_WORDS[i-1]}\" in\n";
  // A word after an option that takes a value is that value, never a command.
  std::vector<std::string> value_patterns;
  each_command(program, [&](const CommandInfo& command) {
    for (const auto& option : command.options) {
      // The word after an option whose value may be left out can still be a sub-command, so it is
      // not skipped.
      if (!takes_value(option) || option.value_optional) continue;
      // The bar inside the quotes is a plain character between path and option; the one joined()
      // puts between patterns means "or". For -r and --root of export this gives "dorv
      // export|-r"|"dorv export|--root".
      for (const auto& name : option.names) value_patterns.push_back("\"" + command.path + "|" + name + "\"");
    }
  });
  // A case branch without a pattern is a syntax error in bash, so the branch is written only when
  // there is one; the same holds for the sub-command paths below.
  if (!value_patterns.empty()) out << "      " << joined(value_patterns, "|") << ") continue ;;\n";
  out << "    esac\n"
      << "    case \"$path ${COMP_WORDS[i]}\" in\n";
  std::vector<std::string> sub_paths;
  each_command(program, [&](const CommandInfo& command) {
    for (const auto& sub : command.commands) sub_paths.push_back("\"" + sub.path + "\"");
  });
  // The path grows only by a word that leads to a known command: "dorv" and "container" give "dorv
  // container", "make" extends that, and a folder name after it matches nothing and leaves the
  // path as it is.
  if (!sub_paths.empty()) out << "      " << joined(sub_paths, "|") << ") path=\"$path ${COMP_WORDS[i]}\" ;;\n";
  out << "    esac\n"
      << "  done\n"
      << "  case \"$path|$prev\" in\n";
  each_command(program, [&](const CommandInfo& command) {
    for (const auto& option : command.options) {
      if (!takes_value(option)) continue;
      std::vector<std::string> patterns;
      for (const auto& name : option.names) patterns.push_back("\"" + command.path + "|" + name + "\"");
      out << "    " << joined(patterns, "|") << ")\n      ";
      switch (option.completion) {
        case ValueCompletion::folders: out << "_" << program.name << "_paths -d"; break;
        case ValueCompletion::files: out << "_" << program.name << "_paths -f"; break;
        case ValueCompletion::choices:
          out << "_" << program.name << "_words '" << single_quoted(joined(option.choices)) << "'";
          break;
        // A free value gets no call: COMPREPLY stays empty and the branch just returns, so the
        // shell has nothing to offer.
        default: break;
      }
      // An optional value may also be left out for the next option.
      if (option.value_optional) {
        // When the current word starts with a dash the function does not return but goes on to the
        // last case, where the option names are put into COMPREPLY.
        out << (option.completion == ValueCompletion::nothing ? "" : "\n      ") << "[[ $cur == -* ]] || return 0 ;;\n";
      } else {
        out << (option.completion == ValueCompletion::nothing ? "" : "; ") << "return 0 ;;\n";
      }
    }
  });
  out << "  esac\n"
      << "  case \"$path\" in\n";
  each_command(program, [&](const CommandInfo& command) {
    std::vector<std::string> options, subs, choices;
    bool files = false;
    for (const auto& option : command.options) {
      if (option.positional) {
        files = files || option.completion == ValueCompletion::files;
        // The script does not count positionals, so the choices of all of them are gathered into
        // one list and offered at any position.
        choices.insert(choices.end(), option.choices.begin(), option.choices.end());
      } else {
        options.insert(options.end(), option.names.begin(), option.names.end());
      }
    }
    for (const auto& sub : command.commands) subs.push_back(sub.name);
    out << "    \"" << command.path << "\")\n"
        << "      if [[ $cur == -* ]]; then _" << program.name << "_words '" << joined(options) << "'\n";
    // At most one else branch is written: sub-command names come before choices, and choices
    // before files. With none of them the script completes options only.
    if (!subs.empty() || !choices.empty()) {
      out << "      else _" << program.name << "_words '" << joined(subs.empty() ? choices : subs) << "'\n";
    } else if (files) {
      out << "      else _" << program.name << "_paths -f\n";
    }
    out << "      fi ;;\n";
  });
  out << "  esac\n"
      << "}\n"
      << "complete -F _" << program.name << " " << program.name << "\n";
  return out.str();
}

// ---- zsh ---------------------------------------------------------------

// A text in an _arguments info's [...] or a _describe entry.
std::string zsh_text(const std::string& text) {
  // The escapes for _arguments, where brackets and colons have a meaning, go in before the shell
  // quoting; the other way round the backslash in '\'' would be doubled and the quoting broken.
  // "The shell: bash" becomes "The shell\: bash".
  std::string escaped;
  for (char c : summary(text)) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return single_quoted(escaped);
}

// "dorv container make" becomes _dorv_container_make. Blank and dash both turn into an underscore,
// so two command paths must not differ in these alone, or they would share one function.
std::string zsh_function(const CommandInfo& command) {
  std::string name = "_" + command.path;
  for (char& c : name) {
    if (c == ' ' || c == '-') c = '_';
  }
  return name;
}

std::string zsh_action(const OptionInfo& option) {
  switch (option.completion) {
    case ValueCompletion::folders: return "_files -/";
    case ValueCompletion::files: return "_files";
    case ValueCompletion::choices: return "(" + joined(option.choices) + ")";
    // To _arguments a single blank as the action means that a value is expected but no matches can
    // be listed.
    default: return " ";
  }
}

std::string zsh_script(const CommandInfo& program) {
  std::ostringstream out;
  out << "#compdef " << program.name << "\n"
      << "# zsh completion for " << program.name << ", written by `" << program.name << " completion zsh`\n\n";
  each_command(program, [&](const CommandInfo& command) {
    out << zsh_function(command) << "() {\n"
        << "  local curcontext=\"$curcontext\" state line\n"
        << "  local -a infos commands\n";
    for (const auto& option : command.options) {
      std::string info;
      if (option.positional) {
        info = "':" + option.names.front() + ":" + zsh_action(option) + "'";
      } else {
        // The list in parentheses stops zsh from offering --root once -r is typed. The braces stay
        // outside the quotes so that the shell expands the entry into one per name: '(-r
        // --root)'{-r,--root}'[...]'.
        const std::string exclusive = option.names.size() > 1 ? "'(" + joined(option.names) + ")'" : "";
        const std::string names =
            option.names.size() > 1 ? "{" + joined(option.names, ",") + "}" : option.names.front();
        info = exclusive + names + "'[" + zsh_text(option.help) + "]";
        if (takes_value(option)) {
          // Two colons tell _arguments that the value may be missing, one that it must follow.
          info += (option.value_optional ? "::" : ":") + single_quoted(option.value_name) + ":" + zsh_action(option);
        }
        info += "'";
      }
      out << "  infos+=(" << info << ")\n";
    }
    if (command.commands.empty()) {
      out << "  _arguments -s $infos\n";
    } else {
      for (const auto& sub : command.commands) {
        out << "  commands+=('" << sub.name << ":" << single_quoted(summary(sub.help)) << "')\n";
      }
      // The first word sets the state to command, later ones to argument. The form '*::' also cuts
      // $words down to the remaining arguments, so $words[1] is the sub-command's name and its
      // function sees itself as the command being completed.
      out << "  _arguments -C -s $infos '1: :->command' '*:: :->argument' && return\n"
          << "  case $state in\n"
          << "    command) _describe -t commands '" << command.path << " command' commands ;;\n"
          << "    argument)\n"
          << "      case $words[1] in\n";
      for (const auto& sub : command.commands) {
        out << "        " << sub.name << ") " << zsh_function(sub) << " ;;\n";
      }
      out << "      esac ;;\n"
          << "  esac\n";
    }
    out << "}\n\n";
  });
  // Autoloaded from the fpath the file is the completion itself; sourced
  // (`source <(dorv completion zsh)`) it registers it.
  out << "if [ \"$funcstack[1]\" = \"" << zsh_function(program) << "\" ]; then\n"
      << "  " << zsh_function(program) << " \"$@\"\n"
      << "else\n"
      << "  compdef " << zsh_function(program) << " " << program.name << "\n"
      << "fi\n";
  return out.str();
}

// ---- fish --------------------------------------------------------------

std::string fish_text(const std::string& text) {
  // Inside single quotes fish knows escapes for the quote and the backslash only. Unlike
  // single_quoted, the result includes the outer quotes.
  std::string escaped;
  for (char c : summary(text)) {
    if (c == '\'' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "'" + escaped + "'";
}

std::string fish_script(const CommandInfo& program) {
  std::ostringstream out;
  // This helper function prints the path of the command typed so far; the complete lines below
  // compare it with their own path.
  const std::string path_function = "__" + program.name + "_command_path";
  out << "# fish completion for " << program.name << ", written by `" << program.name << " completion fish`\n"
      << "function " << path_function << "\n"
      << "    set -l path " << program.name << "\n"
      << "    for word in (commandline -opc)[2..-1]\n"
      << "        switch \"$path $word\"\n";
  std::vector<std::string> sub_paths;
  each_command(program, [&](const CommandInfo& command) {
    for (const auto& sub : command.commands) sub_paths.push_back("'" + sub.path + "'");
  });
  // fish separates the patterns of one case by blanks, so the quoted paths are joined with the
  // default separator.
  if (!sub_paths.empty()) {
    out << "            case " << joined(sub_paths) << "\n"
        << "                set path \"$path $word\"\n";
  }
  // The -f turns file names off for the whole program; the entries below that take files turn them
  // on again with -F.
  out << "        end\n"
      << "    end\n"
      << "    echo $path\n"
      << "end\n\n"
      << "complete -c " << program.name << " -f\n";
  each_command(program, [&](const CommandInfo& command) {
    // The condition keeps an entry silent unless the helper prints exactly this path, so the
    // options of `dorv container` are not offered after `dorv container make`.
    const std::string when = " -n 'test (" + path_function + ") = \"" + command.path + "\"'";
    for (const auto& sub : command.commands) {
      out << "complete -c " << program.name << when << " -a " << sub.name << " -d " << fish_text(sub.help) << "\n";
    }
    for (const auto& option : command.options) {
      if (option.positional) {
        if (option.completion == ValueCompletion::files) out << "complete -c " << program.name << when << " -F\n";
        if (option.completion == ValueCompletion::choices) {
          out << "complete -c " << program.name << when << " -a '" << joined(option.choices) << "'\n";
        }
        continue;
      }
      out << "complete -c " << program.name << when;
      for (const auto& name : option.names) {
        // fish wants the names without dashes: "--root" becomes -l root and "-r" becomes -s r.
        if (name.rfind("--", 0) == 0) {
          out << " -l " << name.substr(2);
        } else {
          out << " -s " << name.substr(1);
        }
      }
      if (takes_value(option)) {
        // In fish -x asks for a value and shuts file names out, while -r only asks for one. A free
        // value gets a bare -x, so nothing is suggested for it.
        switch (option.completion) {
          case ValueCompletion::folders: out << " -x -a '(__fish_complete_directories (commandline -ct))'"; break;
          case ValueCompletion::files: out << " -r -F"; break;
          case ValueCompletion::choices: out << " -x -a '" << joined(option.choices) << "'"; break;
          default: out << " -x"; break;
        }
      }
      out << " -d " << fish_text(option.help) << "\n";
    }
  });
  return out.str();
}

}  // namespace

// Whatever is not bash or zsh gets the fish script; for the command the check on SHELL has refused
// other names before. A new shell needs its name in completion_shells and a branch here.
std::string completion_script(const CommandInfo& program, const std::string& shell) {
  if (shell == "bash") return bash_script(program);
  if (shell == "zsh") return zsh_script(program);
  return fish_script(program);
}

CompletionCommand::CompletionCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("SHELL", shell_, "The shell: bash, zsh or fish.")
      ->required()
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(completion_shells), std::end(completion_shells))));
  sub->footer(
      "Load it in the running shell with `source <(dorv completion bash)` (bash, zsh) or `dorv completion fish | "
      "source`; the packages install it where each shell looks.");
}

void CompletionCommand::run() {
  // parser() is the completion sub-command itself, so the loop climbs until there is no parent,
  // and the script covers the whole program.
  const CLI::App* program = parser();
  while (program->get_parent()) program = program->get_parent();
  out_ << completion_script(describe_commands(*program), shell_);
  out_.flush();
}

}  // namespace dorv::cli
