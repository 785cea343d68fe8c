// Completion scripts and manual pages come from the command definitions:
// each shell that is installed completes commands, options, folders after
// -r, the choices of --executor and nothing after --preload; a command added
// to the program appears in both without a line more; `dorv help COMMAND`
// shows the page the build installs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "../store/project_fixture.hpp"
#include "analysis/evaluator.hpp"
#include "cli/command_tree.hpp"
#include "cli/commands.hpp"
#include "cli/completion.hpp"
#include "cli/manual.hpp"
#include "core/json.hpp"
#include "dorv_in_process.hpp"

namespace dorv::cli {
namespace {

using store::testing::ProjectFolder;
using testing::dorv;

// Checks generated completion scripts by loading them into real shells, and manual pages by their
// text and through groff and man. Commands go through one popen helper that returns exit status
// and output; bash is driven by a script built from word lists, while fish and zsh get a whole
// command line for each case. Expected pages are generated here from the program's description and
// compared with what `dorv help` prints. A second description with an extra command shows that
// both generators follow the definitions. Tests for a shell or tool that is not installed are
// skipped.
struct Shell {
  // The command's exit status, or -1 when the pipe could not be opened or the command did not exit
  // normally.
  int status;
  std::string out;
};

// Captures standard output alone; a caller that wants the errors too adds 2>&1 to the command.
Shell shell(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::string out;
  char buffer[4096];
  // Reads to the end before pclose, so a command with more output than the pipe holds is not left
  // blocked on its write.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The name goes into the command unquoted, so pass plain program names.
bool installed(const std::string& program) { return shell("command -v " + program + " >/dev/null 2>&1").status == 0; }

// Makes one shell word of any text. A quote inside closes the string, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Order and repeats are dropped, so comparisons do not depend on how a shell sorts its candidates.
// A blank line gives an empty set, and a path with a space would count as two words.
std::set<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::set<std::string> words;
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

std::set<std::string> executor_choices() {
  // The default back-end is a choice whatever its per_run() says; the other registered ones are
  // added only when theirs is true. The set absorbs the default turning up twice.
  std::set<std::string> names = {analysis::default_backend()};
  for (const auto& name : analysis::registered_backends()) {
    if (analysis::evaluator(name).per_run()) names.insert(name);
  }
  return names;
}

// A program with one command more, as another change would add it.
CommandInfo program_with_rename(CLI::App& app, std::string& root, std::string& to) {
  CLI::App* rename = app.add_subcommand("rename", "Rename a resource.");
  // The options are bound to the caller's strings, so `root` and `to` must live as long as the
  // app.
  rename->add_option("-r,--root", root, "The project.");
  rename->add_option("--to", to, "The new name.");
  return describe_commands(app);
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder and the file share the prefix `stu`, so completing that prefix tells a
    // folders-only completion from one that offers files as well.
    project.container("study");
    project.write("study-notes.txt", "");
  }
  // The replies of bash's completion function for each list of words (the
  // last is the one being completed), one line per list.
  std::vector<std::set<std::string>> bash_replies(const std::string& script_command,
                                                  const std::vector<std::vector<std::string>>& cases) {
    // The function's name is not assumed: it is cut out of what `complete -p dorv` reports after
    // -F. Exit status 3 means the script could not be sourced, 4 that no function was registered
    // for dorv.
    std::string driver = "source <(" + script_command +
                         ") || exit 3\n"
                         "function=$(complete -p dorv | sed -n 's/.*-F \\([^ ]*\\) dorv$/\\1/p')\n"
                         "[ -n \"$function\" ] || exit 4\n";
    for (const auto& words : cases) {
      driver += "COMP_WORDS=(";
      for (const auto& word : words) driver += quoted(word) + " ";
      // COMP_CWORD is the index of the last word, so {"dorv", "ru"} gives 1. COMPREPLY is emptied
      // first, or a function that offers nothing would repeat the previous case's answer. The echo
      // prints a line even for no candidates, which keeps lines and cases in step.
      driver +=
          "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; COMPREPLY=(); $function; echo \"${COMPREPLY[*]}\"\n";
    }
    const std::filesystem::path file = project.write("driver.sh", driver);
    const Shell result = shell("bash " + quoted(file.string()));
    EXPECT_EQ(result.status, 0) << result.out;
    std::vector<std::set<std::string>> replies;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) replies.push_back(words_of(line));
    EXPECT_EQ(replies.size(), cases.size()) << result.out;
    // After a count mismatch has been reported, callers can still index one reply for each case.
    replies.resize(cases.size());
    return replies;
  }
  ProjectFolder project;
};

TEST_F(Completion, BashCompletesCommandsOptionsFoldersAndChoices) {
  const std::string dir = project.str();
  // Replies are compared as whole sets, so an extra candidate fails a case just as a missing one
  // does.
  const struct {
    std::vector<std::string> words;
    std::set<std::string> replies;
  } cases[] = {
      {{"dorv", "ru"}, {"run"}},
      {{"dorv", "c"}, {"check", "container", "cancel", "completion"}},
      {{"dorv", "run", "--exe"}, {"--executor"}},
      {{"dorv", "run", "--executor", ""}, executor_choices()},
      {{"dorv", "run", "--preload", ""}, {}},
      {{"dorv", "run", "-r", dir + "/stu"}, {dir + "/study"}},  // folders only, not study-notes.txt
      {{"dorv", "status", "--root", dir + "/stu"}, {dir + "/study"}},
      {{"dorv", "run", "-r", "container", "--dry"}, {"--dry-run"}},  // a value is no command
      {{"dorv", "container", ""}, {"make", "add"}},
      {{"dorv", "container", "add", "--ty"}, {"--type"}},
      {{"dorv", "tree", "--format", ""}, {"text", "json", "dot"}},
      {{"dorv", "completion", ""}, {"bash", "zsh", "fish"}},
      {{"dorv", "help", "ru"}, {"run"}},
  };
  // The word lists are gathered first so that a single bash process, with the script sourced once,
  // answers them all.
  std::vector<std::vector<std::string>> words;
  for (const auto& c : cases) words.push_back(c.words);
  const auto replies = bash_replies(quoted(DORV_EXE) + " completion bash", words);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(replies[i], cases[i].replies) << "completing: " << ::testing::PrintToString(cases[i].words);
  }
}

TEST_F(Completion, ACommandAddedToTheProgramIsCompleted) {
  CLI::App app{"Dorv", "dorv"};
  std::string root, to;
  const CommandInfo program = program_with_rename(app, root, to);
  // The script is generated in this process, as the built program has no `rename` to complete.
  const std::filesystem::path script = project.write("dorv.bash", completion_script(program, "bash"));
  const auto replies =
      bash_replies("cat " + quoted(script.string()),
                   {{"dorv", "ren"}, {"dorv", "rename", "--"}, {"dorv", "rename", "-r", project.str() + "/stu"}});
  EXPECT_EQ(replies[0], std::set<std::string>{"rename"});
  // --help is not defined by the test: CLI11 gives it to a subcommand by default. The short -r
  // does not match the typed `--`.
  EXPECT_EQ(replies[1], (std::set<std::string>{"--help", "--root", "--to"}));
  EXPECT_EQ(replies[2], std::set<std::string>{project.str() + "/study"});
}

TEST_F(Completion, FishCompletesTheSame) {
  if (!installed("fish")) GTEST_SKIP() << "fish is not installed";
  const std::string dir = project.str();
  const struct {
    std::string line;
    std::set<std::string> replies;
  } cases[] = {
      {"dorv ru", {"run"}},
      {"dorv run --executor ", executor_choices()},
      {"dorv run --preload ", {}},
      {"dorv container ", {"make", "add"}},
      {"dorv run -r " + dir + "/stu", {dir + "/study/"}},
  };
  for (const auto& c : cases) {
    // Quoted twice: the inner quotes are for fish, the outer ones for the sh that popen starts.
    // Fish puts a tab and a description after a candidate, and cut keeps just the candidate.
    const Shell result = shell("fish -c " + quoted(quoted(DORV_EXE) + " completion fish | source; complete -C" +
                                                   quoted(c.line) + " | cut -f1"));
    EXPECT_EQ(result.status, 0) << c.line;
    EXPECT_EQ(words_of(result.out), c.replies) << c.line << "\n" << result.out;
  }
}

TEST_F(Completion, ZshCompletesTheSame) {
  if (!installed("zsh")) GTEST_SKIP() << "zsh is not installed";
  // compinit has to run before the script is sourced, since it sets up the _comps table that is
  // read at the end. The -f skips the user's start-up files and -D keeps compinit from writing a
  // dump file.
  const Shell registered = shell("zsh -f -c " +
                                 quoted("autoload -U compinit && compinit -u -D && source <(" + quoted(DORV_EXE) +
                                        " completion zsh) && print -r -- $_comps[dorv]") +
                                 " 2>&1");
  EXPECT_EQ(registered.status, 0) << registered.out;
  EXPECT_EQ(registered.out, "_dorv\n");
  // Saved from the program's own output under the name of the function that the check above found
  // registered.
  const std::filesystem::path script = project.write("_dorv", dorv({"completion", "zsh"}).out);
  const std::string dir = project.str();
  const struct {
    std::string line;
    std::set<std::string> replies;
  } cases[] = {
      {"dorv ru", {"run"}},
      {"dorv run --exe", {"--executor"}},
      {"dorv run --executor ", executor_choices()},
      {"dorv run --preload ", {}},
      {"dorv container ", {"make", "add"}},
      {"dorv run -r " + dir + "/stu", {"study"}},  // a folder, not study-notes.txt
  };
  for (const auto& c : cases) {
    // The timeout only ends a shell that hangs; nothing waits for a time.
    const Shell result =
        shell("timeout 60 zsh -f " + quoted(std::string(DORV_SOURCE_DIR) + "/tests/cli/zsh_complete.zsh") + " " +
              quoted(script.string()) + " " + quoted(c.line));
    EXPECT_EQ(result.status, 0) << c.line;
    EXPECT_EQ(words_of(result.out), c.replies) << c.line << "\n" << result.out;
  }
}

TEST(CompletionCommand, UnknownShellIsAUsageError) {
  const auto outcome = dorv({"completion", "tcsh"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("Usage: dorv completion"), std::string::npos) << outcome.err;
}

CommandInfo the_program() {
  CLI::App app;
  // Held in a variable so that what make_program returns is still alive while the description is
  // taken. The app itself ends with this function, and callers work from the description alone.
  const auto commands = make_program(app);
  return describe_commands(app);
}

TEST(ManualPages, EveryCommandHasAPageWithItsOptionsAndHandWrittenText) {
  const CommandInfo program = the_program();
  const std::vector<std::string> pages = manual_page_names(program);
  // One page for each top-level command and one for the program itself, which comes first. Nested
  // commands have no page of their own; they appear in their parent's.
  ASSERT_EQ(pages.size(), program.commands.size() + 1);
  EXPECT_EQ(pages.front(), "dorv");
  for (const CommandInfo& command : program.commands) {
    SCOPED_TRACE(command.name);
    bool described = false;
    for (const auto& text : manual_texts()) described = described || command.name == text.command;
    EXPECT_TRUE(described) << "no description and examples in cli/manual_texts.cpp";
    const std::string text = manual_text(program, command.name);
    // For `run` this builds DORV-RUN, and the page must begin with DORV-RUN(1). The cast to
    // unsigned char is there because toupper is undefined for negative values.
    std::string title = "DORV-";
    for (char c : command.name) title += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(text.rfind(title + "(1)\n", 0), 0u);
    EXPECT_NE(text.find("SYNOPSIS\n    dorv " + command.name), std::string::npos);
    EXPECT_NE(text.find("EXAMPLES\n"), std::string::npos);
    for (const auto& option : command.options) {
      EXPECT_NE(text.find("    " + option_label(option) + "\n"), std::string::npos) << option_label(option);
    }
    for (const auto& sub : command.commands) EXPECT_NE(text.find("COMMAND: " + sub.path), std::string::npos);
    const std::string roff = manual_roff(program, "dorv-" + command.name);
    // The hyphen in the title is escaped as \- in roff, so the expected text differs from the
    // plain page's.
    EXPECT_EQ(roff.rfind(".TH DORV\\-", 0), 0u) << roff.substr(0, 40);
    EXPECT_NE(roff.find(".SH \"OPTIONS\""), std::string::npos);
  }
}

TEST(ManualPages, HelpShowsThePageTheBuildInstalls) {
  const auto text = dorv({"help", "run"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, manual_text(the_program(), "run"));
  EXPECT_NE(text.out.find("dorv run -r study --changed --keep-going"), std::string::npos);
  EXPECT_NE(text.out.find("    --executor TEXT\n"), std::string::npos);
  // Help for a nested command shows the page of the command that holds it.
  EXPECT_EQ(dorv({"help", "container", "make"}).out, manual_text(the_program(), "container"));
  EXPECT_EQ(dorv({"help"}).out, manual_text(the_program(), "dorv"));
  const auto roff = dorv({"help", "--roff", "dorv-run"});
  // The page is asked for as `dorv-run` on one side and `run` on the other: both names must lead
  // to the same page.
  EXPECT_EQ(roff.out, manual_roff(the_program(), "run"));
  const auto list = dorv({"help", "--list"});
  EXPECT_EQ(list.out.rfind("dorv\ndorv-run\n", 0), 0u) << list.out;
  const auto unknown = dorv({"help", "nosuch"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("no command is named 'nosuch'"), std::string::npos) << unknown.err;
}

TEST(ManualPages, RoffReadsCleanlyThroughMan) {
  if (!installed("groff")) GTEST_SKIP() << "groff is not installed";
  const ProjectFolder folder;
  for (const std::string page : {"dorv", "dorv-run", "dorv-container"}) {
    const std::filesystem::path file = folder.write(page + ".1", manual_roff(the_program(), page));
    // groff's own warnings (-ww) name any request it could not make sense of.
    const Shell result = shell("groff -ww -z -man " + quoted(file.string()) + " 2>&1");
    EXPECT_EQ(result.status, 0) << page;
    EXPECT_EQ(result.out, "") << page;
  }
  const std::filesystem::path run = folder.write("dorv-run.1", manual_roff(the_program(), "run"));
  // -l reads the file given instead of searching for an installed page, and `-P cat` keeps a pager
  // from waiting for keys. The fixed width keeps the layout independent of the terminal.
  const Shell shown = shell("MANWIDTH=80 man -l -P cat " + quoted(run.string()) + " 2>/dev/null");
  EXPECT_NE(shown.out.find("--keep-going"), std::string::npos) << shown.out;
}

TEST(ManualPages, ACommandWithoutTextStillHasItsPage) {
  CLI::App app{"Dorv", "dorv"};
  std::string root, to;
  const CommandInfo program = program_with_rename(app, root, to);
  EXPECT_EQ(manual_page_names(program).back(), "dorv-rename");
  const std::string text = manual_text(program, "rename");
  // The summary was given as "Rename a resource."; the NAME line drops its full stop, while the
  // option's text below keeps its own.
  EXPECT_NE(text.find("NAME\n    dorv-rename - Rename a resource\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    --to TEXT\n        The new name.\n"), std::string::npos) << text;
  EXPECT_NE(manual_text(program, "dorv").find("    rename\n"), std::string::npos);
}

}  // namespace
}  // namespace dorv::cli
