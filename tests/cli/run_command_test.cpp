// `dorv run` options for each back-end: what each declares, its help
// texts, and the options `run` receives for a command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/optional_int_arg.hpp"
#include "cli/run_command.hpp"
#include "core/errors.hpp"

namespace dorv::cli {
namespace {

using core::Json;
using Backend = std::string;  // a back-end by its registry name

// Parses a command line without running the command.
struct Parsed {
  // The command takes its subcommand from `app`, so `app` has to be built first. Members are built
  // in the order they are declared, not in the order of this initializer list.
  explicit Parsed(Backend backend, std::vector<std::string> args) : command(app.add_subcommand("run"), backend) {
    // With the callback cleared, parsing only stores the option values. The tests then read them
    // through methods such as `run_options()` and `root()`, and no script is started.
    command.parser()->callback(nullptr);
    // The subcommand name goes in front while the arguments are still in normal order. After the
    // reversal it is the last element, which CLI11 reads first.
    args.insert(args.begin(), "run");
    std::reverse(args.begin(), args.end());  // CLI11 takes arguments last first
    app.parse(args);
  }
  // Keep this above `command`: it is then built before the command that registers with it, and
  // destroyed after it.
  CLI::App app;
  cli::Run command;
};

TEST(RunCommand, EachBackEndDeclaresItsOwnOptionsWithTheirHelp) {
  const std::pair<std::string, std::string> shared[] = {
      {"--root", "Path or ID of the root Container."},
      {"--scripts", "List of scripts to run. Exclude for all."},
      {"--ignore-errors", "Ignore exceptions, continuing evaluation."},
      {"--verbose", "Print evaluation information."},
  };
  const std::pair<std::string, std::string> thread_pool[] = {
      {"--multithread", "Execute tree using multiple threads. CAUTION: May lock system, can not force quit."},
      {"--async", "Execute tree asynchronously. CAUTION: May lock system, can not force quit."},
      {"--multiprocess", "Execute tree using multiple processes. CAUTION: May lock system, can not force quit."},
  };
  const std::string tasks_help =
      "Limit the number of concurrent tasks. If flag is not provided no limit is used. If flag is provided but no "
      "value is given, default values is 16.";
  for (Backend backend : {std::string("async"), std::string("multithread")}) {
    CLI::App app;
    cli::Run run(app.add_subcommand("run"), backend);
    for (const auto& [name, help] : shared) EXPECT_EQ(run.parser()->get_option(name)->get_description(), help);
    // Looking an option up by its short name returns the same option, and `get_name()` reports the
    // long form, so this shows that `-r` and `--root` are one option.
    EXPECT_EQ(run.parser()->get_option("-r")->get_name(), "--root");
    if (backend == std::string("async")) {
      EXPECT_EQ(run.parser()->get_option("-t")->get_description(), tasks_help);
      // `get_option` throws for an unknown name, so the check that an option is absent uses the
      // variant that returns null.
      EXPECT_EQ(run.parser()->get_option_no_throw("--multithread"), nullptr);
    } else {
      for (const auto& [name, help] : thread_pool) EXPECT_EQ(run.parser()->get_option(name)->get_description(), help);
      EXPECT_EQ(run.parser()->get_option_no_throw("--tasks"), nullptr);
    }
  }
}

TEST(RunCommand, ConcurrentOptions) {
  // `tasks` has three forms: null when the flag is absent, 16 when it stands bare, and otherwise
  // the integer given. In `-t --verbose` the second word is read as a flag, not as the value of
  // `-t`. A 0 passes here, since its range is not checked until a run starts.
  const std::pair<std::vector<std::string>, Json> cases[] = {
      {{}, Json{{"scripts", nullptr}, {"tasks", nullptr}, {"ignore_errors", false}, {"verbose", false}}},
      {{"-t"}, Json{{"scripts", nullptr}, {"tasks", 16}, {"ignore_errors", false}, {"verbose", false}}},
      {{"-t", "--verbose"}, Json{{"scripts", nullptr}, {"tasks", 16}, {"ignore_errors", false}, {"verbose", true}}},
      {{"--tasks", "3", "--ignore-errors"},
       Json{{"scripts", nullptr}, {"tasks", 3}, {"ignore_errors", true}, {"verbose", false}}},
      {{"-t", "0", "--scripts", "[\"a.py\"]"},
       Json{{"scripts", {"a.py"}}, {"tasks", 0}, {"ignore_errors", false}, {"verbose", false}}},
  };
  for (const auto& [args, expected] : cases) {
    Parsed parsed(std::string("async"), args);
    EXPECT_EQ(parsed.command.run_options(), expected) << args.size();
  }
}

TEST(RunCommand, ThreadPoolOptions) {
  // Unlike `tasks`, the pool options are false when absent, true when bare and an integer when a
  // value follows. `--async` is reported under the key `asynchronous`.
  const Json defaults = {{"scripts", nullptr},    {"ignore_errors", false}, {"multithread", false},
                         {"asynchronous", false}, {"multiprocess", false},  {"verbose", false}};
  // Works on a copy, so each case names only the keys that differ and `defaults` stays the same
  // for the next one.
  auto with = [&](const Json& changes) {
    Json options = defaults;
    options.update(changes);
    return options;
  };
  const std::pair<std::vector<std::string>, Json> cases[] = {
      {{}, defaults},
      {{"--multithread"}, with({{"multithread", true}})},
      {{"--multithread", "4"}, with({{"multithread", 4}})},
      {{"--multithread", "--verbose"}, with({{"multithread", true}, {"verbose", true}})},
      {{"--multiprocess", "0", "--async"}, with({{"multiprocess", 0}, {"asynchronous", true}})},
      {{"--scripts", ""}, defaults},
  };
  for (const auto& [args, expected] : cases) {
    Parsed parsed(std::string("multithread"), args);
    EXPECT_EQ(parsed.command.run_options(), expected) << Json(args).dump();
  }
}

// What the run itself is given: the shared options typed, and the chosen
// back-end's own apart, as the keyword form its reader takes.
TEST(RunCommand, TheRunGetsTheSharedOptionsTypedAndTheBackEndsOwnApart) {
  // One command line with both halves of its result. `own` must equal `backend_keywords()`
  // exactly, so a shared key such as `verbose` turning up there would fail the comparison.
  struct Case {
    Backend backend;
    std::vector<std::string> args;
    runners::ScriptSelection scripts;
    bool ignore_errors;
    bool verbose;
    Json own;
  };
  // `--keep-going` sets `ignore_errors` just as `--ignore-errors` does. `--scripts` takes either a
  // JSON list or a plain path, and `c.py` becomes a list of one. In the last case the keywords are
  // those of slurm although the command was built for multithread, so `--executor` decides which
  // set is returned.
  const Case cases[] = {
      {std::string("async"), {}, std::nullopt, false, false, Json{{"tasks", nullptr}}},
      {std::string("async"), {"-t", "--keep-going"}, std::nullopt, true, false, Json{{"tasks", 16}}},
      {std::string("multithread"),
       {"--multithread", "3", "--verbose", "--scripts", "[\"a.py\", \"root:/b.py\"]"},
       std::vector<std::string>{"a.py", "root:/b.py"},
       false,
       true,
       Json{{"multithread", 3}, {"asynchronous", false}, {"multiprocess", false}}},
      {std::string("multithread"),
       {"--executor", "slurm", "--ignore-errors", "--scripts", "c.py"},
       std::vector<std::string>{"c.py"},
       true,
       false,
       Json{{"jobs_per_subtree", nullptr}, {"sbatch_args", nullptr}, {"detach", false}}},
  };
  for (const Case& c : cases) {
    Parsed parsed(c.backend, c.args);
    const runners::RunOptions shared = parsed.command.shared_options();
    EXPECT_EQ(shared.scripts, c.scripts) << Json(c.args).dump();
    EXPECT_EQ(shared.ignore_errors, c.ignore_errors) << Json(c.args).dump();
    EXPECT_EQ(shared.verbose, c.verbose) << Json(c.args).dump();
    EXPECT_EQ(parsed.command.backend_keywords(), c.own) << Json(c.args).dump();
  }
  // Scripts that are not paths are refused before any script runs, as the keyword form refuses them.
  Parsed numbers(std::string("multithread"), {"--scripts", "[1]"});
  // The line above must succeed: the parser keeps `[1]` as given, and the element type is not
  // checked until `shared_options()` converts it.
  EXPECT_THROW(numbers.command.shared_options(), core::TypeError);
}

TEST(RunCommand, IntegerOptionsThatAreNotIntegersFail) {
  const std::pair<Backend, std::vector<std::string>> cases[] = {
      {std::string("async"), {"-t", "many"}},
      {std::string("multithread"), {"--multithread", "2.5"}},
      {std::string("multithread"), {"--multiprocess", "x"}},
  };
  // The parser accepts these values as text, so building `Parsed` does not throw. The conversion
  // to an integer, and with it the error, comes from `run_options()`.
  for (const auto& [backend, args] : cases) {
    Parsed parsed(backend, args);
    try {
      parsed.command.run_options();
      // Reached only if nothing was thrown. Without it a missing error would pass unnoticed.
      ADD_FAILURE() << args[1];
    } catch (const core::ValueError& e) {
      EXPECT_EQ(e.what(), "invalid literal for int() with base 10: '" + args[1] + "'");
    }
  }
}

TEST(RunCommand, ExecutorChosenPerRunWithItsOwnOptions) {
  const Json slurm_defaults = {{"scripts", nullptr},     {"ignore_errors", false}, {"jobs_per_subtree", nullptr},
                               {"sbatch_args", nullptr}, {"detach", false},        {"verbose", false}};
  auto with = [&](const Json& changes) {
    Json options = slurm_defaults;
    options.update(changes);
    return options;
  };
  // A bare `--jobs-per-subtree` means 50, while leaving it out gives null. The value of
  // `--sbatch-args` stays one string, even though it starts with a dash and contains spaces.
  const std::pair<std::vector<std::string>, Json> cases[] = {
      {{"--executor", "slurm"}, slurm_defaults},
      {{"--executor", "slurm", "--jobs-per-subtree", "5", "--detach"},
       with({{"jobs_per_subtree", 5}, {"detach", true}})},
      {{"--executor", "slurm", "--jobs-per-subtree", "--sbatch-args", "-p short --time=5"},
       with({{"jobs_per_subtree", 50}, {"sbatch_args", "-p short --time=5"}})},
  };
  // The outcome must not depend on the back-end the command was built for, because `--executor
  // slurm` replaces it for this run.
  for (Backend backend : {std::string("async"), std::string("multithread")}) {
    for (const auto& [args, expected] : cases) {
      Parsed parsed(backend, args);
      EXPECT_EQ(parsed.command.run_options(), expected) << Json(args).dump();
    }
  }
  // Another back-end's option, either way round.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--executor", "slurm", "--multithread"}, "--multithread is an option of --executor multithread, not of slurm."},
      {{"--detach"}, "--detach is an option of --executor slurm, not of multithread."},
  };
  // Parsing succeeds here too, so an option of another back-end is known to the parser and is
  // refused only by `run_options()`. In the second case no executor is named, and the message
  // names the back-end the command was built with.
  for (const auto& [args, message] : refused) {
    Parsed parsed(std::string("multithread"), args);
    try {
      parsed.command.run_options();
      ADD_FAILURE() << args[0];
    } catch (const core::DorvError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(RunCommand, RootIsMadeAbsolute) {
  Parsed defaulted(std::string("multithread"), {});
  // The expected text comes from the same library call, so however it writes the trailing dot,
  // both sides agree.
  EXPECT_EQ(defaulted.command.root(), std::filesystem::absolute(".").string());
  Parsed given(std::string("multithread"), {"-r", "proj/a"});
  // The test creates no `proj/a`: making the root absolute is a matter of text and does not need
  // the folder to exist.
  EXPECT_EQ(given.command.root(), (std::filesystem::current_path() / "proj/a").string());
}

TEST(OptionalIntArg, AbsentBareOrInteger) {
  // The argument is an optional within an optional. An empty outer one means the flag was absent
  // and gives false. An outer one holding an empty inner one means a bare flag and gives true.
  // Text inside both is parsed as an integer.
  EXPECT_EQ(parse_optional_int_arg(std::nullopt), false);
  EXPECT_EQ(parse_optional_int_arg(std::optional<std::string>()), true);
  EXPECT_EQ(parse_optional_int_arg(std::optional<std::string>("7")), 7);
  // Surrounding spaces, a sign and single underscores between digits are accepted, as in Python's
  // `int()`.
  EXPECT_EQ(parse_int(" -1_000 "), -1000);
  // An underscore must stand between two digits, so `1__0` and `_1` fail. The last value does not
  // fit in 64 bits and must raise an error rather than wrap round.
  for (const char* bad : {"", "1.0", "0x10", "1__0", "_1", "99999999999999999999"}) {
    EXPECT_THROW(parse_int(bad), core::ValueError) << bad;
  }
}

}  // namespace
}  // namespace dorv::cli
