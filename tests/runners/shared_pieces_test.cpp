// The pieces both evaluators share: command texts, failure values, hooks,
// options, priority groups, script output, the default error handler.
#include <gtest/gtest.h>

#include <csignal>

#include "core/errors.hpp"
#include "fake_tree.hpp"
#include "runners/default_script_error.hpp"
#include "runners/dorv_env.hpp"
#include "runners/hooks.hpp"
#include "runners/options.hpp"
#include "runners/script_command.hpp"
#include "runners/script_failure.hpp"
#include "runners/script_groups.hpp"
#include "runners/script_output.hpp"

namespace dorv::runners {
namespace {

using core::Container;
using core::DorvError;
using core::Json;
using core::Os;
using core::ScriptAssociation;
using core::TypeError;
using core::ValueError;

using test::FakeTree;
using test::ScriptEntry;

TEST(EscapePath, SlashesAndBackslashPairsBecomeOneSlashInQuotes) {
  // C++ literals double each backslash: the first path has single backslashes and the second has
  // pairs. Both come out with one slash per separator.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\data\\clean", "\"C:/data/clean\""},
      {"C:\\\\data\\\\x.py", "\"C:/data/x.py\""},
      {"a\\\\\\b", "\"a//b\""},  // a pair, then a single one
      {"/srv/p/s.py", "\"/srv/p/s.py\""},
      {"/with \"quote\" $x;`y`", "\"/with \"quote\" $x;`y`\""},  // nothing else is escaped
      {"", "\"\""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(escape_path(path), expected) << path;
}

// These are the texts shown in reports. What is actually executed comes from script_invocation,
// which passes the path in a different way.
TEST(ScriptCommand, TextsKeepTheReportForm) {
  EXPECT_EQ(script_command_text("C:\\a b\\s.py"), "python \"C:/a b/s.py\"");
  EXPECT_EQ(failure_command_text("/p/c", "/p/c/s.py"), "[/p/c] python \"/p/c/s.py\"");
}

TEST(ScriptCommand, PathTravelsAsAnArgumentNeverInsideTheShellText) {
  const std::string path = "/p/x\"; touch canary; $(rm -rf y).py";
  const ShellInvocation posix = script_invocation(path, Os::posix);
  EXPECT_EQ(posix.file, "/bin/sh");
  // After -c the shell takes the next argument as $0, here "dorv", and the path as $1. The quoted
  // "$1" is expanded without being parsed again, so quotes and semicolons in the path stay plain
  // characters. exec lets Python replace the shell, so the status or signal is that of the script
  // itself.
  EXPECT_EQ(posix.args, (std::vector<std::string>{"/bin/sh", "-c", "exec python \"$1\"", "dorv", path}));
  EXPECT_TRUE(posix.env.empty());

  const ShellInvocation windows = script_invocation("C:\\p\\a & b%PATH%.py", Os::windows);
  EXPECT_EQ(windows.file, "cmd.exe");
  // The arguments must reach cmd.exe as written, because the nested quotes in the last one are
  // part of its command syntax.
  EXPECT_TRUE(windows.verbatim_arguments);
  for (const auto& arg : windows.args) EXPECT_EQ(arg.find("a & b"), std::string::npos) << arg;
  // The !NAME! form is expanded after the command line has been parsed, so an ampersand or percent
  // sign in the path is not treated as syntax. The path itself travels in the environment entry
  // checked below.
  EXPECT_EQ(windows.args.back(), "\"python \"!DORV_SCRIPT_PATH!\"\"");
  ASSERT_EQ(windows.env.size(), 1u);
  EXPECT_EQ(windows.env[0].second, "C:\\p\\a & b%PATH%.py");
}

TEST(ScriptFailure, TextNamesStatusOrSignal) {
  // A negative status stands for the signal that ended the process, so -15 reads as SIGTERM. 250
  // has no signal name and falls back to the generic wording.
  const std::pair<int, std::string> cases[] = {
      {2, "Command '[/c] python \"/s.py\"' returned non-zero exit status 2."},
      {0, "Command '[/c] python \"/s.py\"' returned non-zero exit status 0."},
      {-SIGTERM, "Command '[/c] python \"/s.py\"' died with <Signals.SIGTERM: 15>."},
      {-SIGINT, "Command '[/c] python \"/s.py\"' died with <Signals.SIGINT: 2>."},
      {-SIGKILL, "Command '[/c] python \"/s.py\"' died with <Signals.SIGKILL: 9>."},
      {-250, "Command '[/c] python \"/s.py\"' died with unknown signal 250."},
  };
  for (const auto& [status, text] : cases) {
    ScriptFailure failure(status, "[/c] python \"/s.py\"", "err");
    EXPECT_EQ(failure.what(), text);
    EXPECT_EQ(failure.output(), "err");
  }
  ScriptFailure failure(1, "a", "");
  // Changing the command rebuilds the message, so what() does not keep the old text.
  failure.set_cmd("b");
  EXPECT_STREQ(failure.what(), "Command 'b' returned non-zero exit status 1.");
  EXPECT_EQ(returncode_of(3, 0), 3);
  // The second argument is the ending signal: a non-zero one gives its negative, while 0 leaves
  // the exit status as it is.
  EXPECT_EQ(returncode_of(0, 15), -15);
}

TEST(Hooks, RegisterReplacesKnownHooksOnly) {
  Hooks hooks;
  int completed = 0;
  register_hook(hooks, "complete", Complete([&] { ++completed; }));
  hooks.complete();
  EXPECT_EQ(completed, 1);
  try {
    register_hook(hooks, "finished", Complete([] {}));
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "Invalid hook name.");
  }
  // The name is known but the callable has the wrong type, which is a TypeError and not the
  // ValueError of an unknown name.
  EXPECT_THROW(register_hook(hooks, "get_container", Complete([] {})), TypeError);
}

TEST(Hooks, RequiredHooksAreCheckedInTableOrder) {
  Hooks hooks;
  try {
    require_hooks(hooks);
    FAIL();
  } catch (const DorvError& e) {
    EXPECT_STREQ(e.what(), "Required hook get_container is not set.");
  }
  // Filling the first hook moves the error on to the second, which shows the order of the checks.
  // The hook is not called, so an empty object will do as its result.
  hooks.get_container = [](const std::string&) -> ContainerSource { return Json::object(); };
  try {
    require_hooks(hooks);
    FAIL();
  } catch (const DorvError& e) {
    EXPECT_STREQ(e.what(), "Required hook get_script_info is not set.");
  }
  // A mapping result is built into a record, extra keys dropped.
  Container built = to_container(Json{{"_id", "/x"}, {"children", {"/x/a"}}, {"colour", "red"}});
  EXPECT_EQ(built.children(), std::vector<std::string>{"/x/a"});
  EXPECT_FALSE(built.contains("colour"));
}

TEST(Options, KeywordsAndTruth) {
  const Json options = {{"tasks", 3}, {"verbose", true}};
  EXPECT_EQ(get_kwarg("tasks", options, nullptr), 3);
  EXPECT_EQ(get_kwarg("scripts", options, "all"), "all");
  try {
    // The function name is passed in for the message alone, and the list holds the accepted
    // keywords.
    check_kwargs(Json{{"multithread", true}}, "eval_tree_sync", {"tasks"});
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "eval_tree_sync() got an unexpected keyword argument 'multithread'");
  }
  EXPECT_FALSE(truthy(0));
  EXPECT_FALSE(truthy(false));
  EXPECT_FALSE(truthy(nullptr));
  EXPECT_TRUE(truthy(3));
  EXPECT_TRUE(truthy(true));
}

// Priorities are JSON values rather than integers, so a test can also pass one of the wrong type.
std::vector<ScriptAssociation> associations(const std::vector<std::pair<std::string, Json>>& entries) {
  std::vector<ScriptAssociation> out;
  for (const auto& [script, priority] : entries) out.emplace_back(Json{{"script", script}, {"priority", priority}});
  return out;
}

TEST(ScriptGroups, FirstAppearanceThenAscendingStable) {
  auto groups = group_scripts(associations({{"a", 1}, {"b", 0}, {"c", 1}, {"d", 2}, {"e", 0}}));
  ASSERT_EQ(groups.size(), 3u);
  // Groups first follow the order in which priorities appear: 1 with a and c, 0 with b and e, 2
  // with d. Sorting moves the 0 group to the front and leaves the order inside each group alone,
  // giving b, e, a, c, d.
  EXPECT_EQ(groups[0].priority, 1);
  EXPECT_EQ(groups[0].associations[1].script(), "c");
  sort_groups(groups);
  std::vector<std::string> order;
  for (const auto& group : groups) {
    for (const auto& association : group.associations) order.push_back(association.script());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b", "e", "a", "c", "d"}));

  // Grouping accepts mixed priority types. The error comes when sorting has to compare a number
  // with a string.
  auto mixed = group_scripts(associations({{"a", 1}, {"b", "x"}}));
  EXPECT_THROW(sort_groups(mixed), TypeError);
}

TEST(ScriptGroups, FilterKeepsAssociationsWhoseScriptIdIsListed) {
  GetScriptInfo info = [](const Json& script) {
    return std::make_pair("/root/" + script.get<std::string>(), std::string("unused"));
  };
  // The bare "b" does not match, because the id built by the hook is "/root/b". The result follows
  // the associations, a before c, although the list names c first.
  const auto kept = filter_scripts(associations({{"a", 0}, {"b", 0}, {"c", 1}}), Json{"/root/c", "/root/a", "b"}, info);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].script(), "a");
  EXPECT_EQ(kept[1].script(), "c");
}

TEST(ScriptOutput, EachNonEmptyLineIsOneValue) {
  // The last line has no newline and still counts, while the blank one is skipped.
  const auto values = parse_script_output("{\"_id\": \"/a\"}\n\n[1, 2]\n3");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0]["_id"], "/a");
  EXPECT_EQ(values[2], 3);
  EXPECT_TRUE(parse_script_output("").empty());
  // One bad line makes the whole call throw, so the value parsed before it is not returned.
  EXPECT_THROW(parse_script_output("{\"ok\": 1}\nnot json\n"), Json::parse_error);
}

TEST(DefaultScriptError, RaisesTheFailureWithItsOutputInTheCommandText) {
  const Container container(Json{{"_id", "/p/c"}});
  const ScriptFailure failure(2, "[/p/c] python \"/p/c/s.py\"", "Traceback\nboom");
  try {
    default_script_error(failure, "/p/c/s.py", container, false);
    FAIL();
  } catch (const ScriptFailure& raised) {
    // The handler puts the output into the command text between two newlines, so it appears inside
    // the quotes of the message.
    EXPECT_STREQ(raised.what(),
                 "Command '[/p/c] python \"/p/c/s.py\"\nTraceback\nboom\n' returned non-zero exit status 2.");
    EXPECT_EQ(raised.returncode(), 2);
  }
}

TEST(DefaultScriptError, IgnoringPrintsTheMessageOnStandardOutput) {
  const Container container(Json{{"_id", "/p/c"}});
  testing::internal::CaptureStdout();
  default_script_error(ScriptFailure(1, "[/p/c] python \"/s.py\"", "bad"), "/s.py", container, true);
  // "bad" has no newline of its own, so one of the two comes from the command text and the other
  // from the print.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[/p/c] python \"/s.py\"\nbad\n\n");
}

TEST(DefaultScriptError, OtherErrorsBecomeStatus127WithTheirText) {
  const Container container(Json{{"_id", "/p/c"}});
  try {
    // An error of another type carries neither a command nor a status. The handler builds the
    // command from the container id and script path, and uses 127, the shell's usual status for a
    // command that cannot be found.
    default_script_error(std::runtime_error("Could not start /bin/sh"), "/p/c/s.py", container, false);
    FAIL();
  } catch (const ScriptFailure& raised) {
    EXPECT_EQ(raised.returncode(), 127);
    EXPECT_STREQ(raised.what(),
                 "Command '[/p/c] python \"/p/c/s.py\"\nCould not start /bin/sh\n' returned non-zero exit status 127.");
  }
}

TEST(DorvEnv, CopiesTheEnvironmentAndSetsTheIds) {
  const Environment env = create_dorv_env("/p/c", "/p/c/s.py");
  auto value_of = [&](const std::string& name) -> std::string {
    for (const auto& entry : env) {
      // Matching the name together with "=" keeps a longer variable name with the same beginning
      // from being taken for it.
      if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    }
    return "<absent>";
  };
  EXPECT_EQ(value_of("DORV_CONTAINER_ID"), "/p/c");
  EXPECT_EQ(value_of("DORV_SCRIPT_ID"), "/p/c/s.py");
  EXPECT_EQ(value_of("PATH"), std::getenv("PATH"));
  Environment replaced = {"A=1", "B=2"};
  // An existing entry is replaced where it stands, so there is no second A and the order is kept.
  set_env(replaced, "A", "3");
  EXPECT_EQ(replaced, (Environment{"A=3", "B=2"}));
}

}  // namespace
}  // namespace dorv::runners
