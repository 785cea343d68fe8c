// Scripts started from a warm interpreter behave as `python SCRIPT`: each
// case runs once through the plain launcher and once through the warm one,
// for both evaluators' launchers, and the results must be the same bytes.
// Then what only the script server has: its start-up failures, its death,
// and that an evaluation ends with it even under ignore_errors.
#include <gtest/gtest.h>
#include <uv.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "fake_tree.hpp"
#include "runners/dorv_env.hpp"
#include "runners/local_process_launcher.hpp"
#include "runners/run_options.hpp"
#include "runners/runner_async.hpp"
#include "runners/runner_multithread.hpp"
#include "runners/uv_process_launcher.hpp"
#include "runners/warm_loop_launcher.hpp"
#include "runners/warm_process_launcher.hpp"
#include "support/script_log.hpp"
#include "support/temp_folder.hpp"

namespace dorv::runners {
namespace {

// The staged `dorv` package, where the server is imported from.
class StagedPackages : public ::testing::Environment {
 public:
  // GoogleTest calls this once, before the first test, so both the plain and the warm children
  // inherit the changed variable. The staged folder goes first in the search path, where it wins
  // over any other copy of the package further down.
  void SetUp() override {
    // An unset and an empty variable are treated alike. Appending the colon for an empty value
    // would leave an empty entry, which Python takes for the current directory.
    const char* path = std::getenv("PYTHONPATH");
    const std::string staged = std::string(DORV_PYTHON_STAGING) + (path && *path ? std::string(":") + path : "");
    ::setenv("PYTHONPATH", staged.c_str(), 1);
  }
};
// Registration has to happen before RUN_ALL_TESTS, hence the initialiser at namespace scope.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const staged = ::testing::AddGlobalTestEnvironment(new StagedPackages);

// The name doubles as the script's file name and as the label of a failed comparison, so it has to
// be usable as a file name.
struct Case {
  const char* name;
  std::string body;
};

// What a script can see of how it was started, and how it ends.
const std::vector<Case>& cases() {
  // A body must print the same in two separate runs, so process ids are compared inside the script
  // and never printed. In the literals `\n` ends a line of the script, while `\\n` reaches Python
  // as an escape inside a string. The large exit codes are there because a parent sees just the
  // low eight bits: NONE_SUCH is normally unset, so that case exits with 257 and the parent sees
  // 1.
  static const std::vector<Case> table = {
      {"prints", "print('hello')"},
      {"exit_1", "sys.exit(1)"},
      {"exit_3", "print('out'); sys.stderr.write('err\\n'); sys.exit(3)"},
      {"exit_text", "sys.exit('text for stderr')"},
      {"exit_none", "sys.exit(None)"},
      {"uncaught", "def f():\n    raise ValueError('boom')\nprint('before', flush=True)\nf()"},
      {"chained", "try:\n    1/0\nexcept ZeroDivisionError as e:\n    raise KeyError('k') from e"},
      {"syntax_error", "x = (1,\n"},
      {"keyboard_interrupt", "raise KeyboardInterrupt"},
      {"killed_by_signal", "import signal\nsys.stdout.flush()\nos.kill(os.getpid(), signal.SIGTERM)\ntime.sleep(5)"},
      {"bytes", "sys.stdout.buffer.write(b'a\\x00b\\xff\\xfe\\n'); sys.stderr.buffer.write(b'\\x00\\xc3(')"},
      {"large", "sys.stdout.write('x' * (3 << 20)); sys.stderr.write('y' * (1 << 20))"},
      {"interleaved", "for i in range(3):\n    print(i, flush=True); sys.stderr.write(str(i) + '!\\n')"},
      {"unflushed_tail", "print('no newline at the end', end='')"},
      {"main_and_argv",
       "import __main__\nprint(__name__, sys.argv == [__file__], __main__.__file__ == __file__, __spec__, __package__, "
       "__cached__, type(__loader__).__name__, sorted(globals()))\nprint(sys.path[0] == "
       "os.path.dirname(os.path.realpath(__file__)), sys.path[1:] == [p for p in sys.path[1:]])"},
      {"environment",
       "import json\nenv = {k: v for k, v in os.environ.items() if k not in ('PWD', 'SHLVL', '_', 'OLDPWD')}\n"
       "print(json.dumps(env, sort_keys=True))\nprint(os.environ['DORV_CONTAINER_ID'], os.environ['DORV_SCRIPT_ID'])"},
      {"working_directory_and_stdin", "print(os.getcwd(), sys.stdin.isatty(), sys.stdin.fileno())"},
      {"process",
       "print(os.getpgrp() == os.getpid(), os.getsid(0) == os.getpid())"},
      {"signals",
       "import signal\nprint([str(signal.getsignal(s)) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGPIPE, "
       "signal.SIGCHLD, signal.SIGHUP)])\nprint(signal.pthread_sigmask(signal.SIG_BLOCK, []))"},
      {"streams",
       "for s in (sys.stdin, sys.stdout, sys.stderr):\n"
       "    print(s.name, s.mode, s.encoding, s.errors, s.line_buffering, s.write_through, s.buffer.raw.name)"},
      {"forks",
       "pid = os.fork()\nif pid == 0:\n    print('child')\n    os._exit(0)\nos.waitpid(pid, 0)\nprint('parent')"},
      {"threads",
       "import threading\nt = threading.Thread(target=lambda: (time.sleep(0.2), print('thread done', "
       "flush=True)))\nt.start()\nprint('main done')"},
      {"atexit", "import atexit\natexit.register(lambda: print('at exit'))\nprint('body')\nsys.exit(4)"},
      {"signal_masks",
       "if os.path.exists('/proc/self/status'):\n"
       "    print([l for l in open('/proc/self/status') if l.startswith(('SigBlk', 'SigIgn', 'SigCgt'))])"},
      {"exit_2_31", "sys.exit(2**31)"},
      {"exit_2_40", "sys.exit(2**40)"},
      {"exit_2_63", "sys.exit(2**63)"},
      {"exit_minus_1", "sys.exit(-1)"},
      {"exit_256_and_257", "sys.exit(256 if os.environ.get('NONE_SUCH') else 257)"},
      {"exit_true", "sys.exit(True)"},
      {"exit_object", "sys.exit([1, 'two'])"},
      {"exit_str_raises",
       "class C:\n    def __str__(self):\n        raise RuntimeError('no str')\nraise SystemExit(C())"},
      {"excepthook_raises",
       "def hook(*a):\n    raise ValueError('hook')\nsys.excepthook = hook\nraise KeyError(1)"},
      {"excepthook_exits", "sys.excepthook = lambda *a: sys.exit(5)\nraise KeyError(1)"},
      // The script's frames are the only ones: nothing of the server's beneath them.
      {"print_stack", "import traceback\ndef f():\n    traceback.print_stack()\nf()"},
      {"inspect_stack", "import inspect\ndef f():\n    return len(inspect.stack())\nprint(len(inspect.stack()), f())"},
      {"frame_depth",
       "def depth():\n    f, n = sys._getframe(), 0\n    while f is not None:\n        f, n = f.f_back, n + 1\n"
       "    return n\nprint(depth(), sys._getframe().f_back)"},
      {"warn_stacklevel",
       "import warnings\nwarnings.warn('w', stacklevel=2)\ndef f():\n    warnings.warn('in f', stacklevel=3)\nf()"},
      {"recursion_depth",
       "def down(n):\n    try:\n        return down(n + 1)\n    except RecursionError:\n        return n\n"
       "print(down(1))\nsys.setrecursionlimit(200)\nprint(down(1))"},
      {"low_recursion_limit",
       "import atexit\nsys.setrecursionlimit(8)\natexit.register(lambda: print('at exit', sys.getrecursionlimit()))\n"
       "print('set')"},
      {"deep_traceback", "def down(n):\n    return down(n + 1)\ndown(1)"},
      {"excepthook_stack",
       "import traceback\nsys.excepthook = lambda *a: traceback.print_stack()\nraise KeyError(1)"},
      {"atexit_stack", "import atexit, traceback\natexit.register(traceback.print_stack)"},
      {"starts_process",
       "import subprocess\nr = subprocess.run([sys.executable, '-c', 'import os; print(os.getpgrp())'], "
       "capture_output=True, text=True)\nprint(int(r.stdout) == os.getpgrp())"},
  };
  return table;
}

// The defaulted comparison goes member by member, and std::string compares by length, so NUL bytes
// and whatever follows them count too.
struct Outcome {
  int returncode = 0;
  std::string output;
  std::string error_output;
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Outcome. The cut at 2000 bytes affects the message alone: the "large" case writes 3 << 20 =
// 3145728 bytes, and the comparison still covers them all.
void PrintTo(const Outcome& outcome, std::ostream* os) {
  *os << "status " << outcome.returncode << "\n--- output\n"
      << outcome.output.substr(0, 2000) << "\n--- error output\n"
      << outcome.error_output.substr(0, 2000);
}

// Plain and warm runs both get their launch from here, with the same container string and an
// environment built the same way, so a difference between two outcomes comes from the launcher.
ScriptLaunch launch_of(const std::string& path) {
  return ScriptLaunch{path, path, "/container", create_dorv_env("/container", path), std::nullopt};
}

Outcome run_blocking(ScriptLauncher& launcher, const std::string& path) {
  ScriptResult result = launcher.run(launch_of(path), {});
  return {result.returncode, std::move(result.output), std::move(result.error_output)};
}

// Runs one script on a loop of its own and returns after everything on that loop has closed. The
// callbacks hold references to locals of this function, so it must not return before the closed
// event has come.
Outcome run_on_loop(LoopScriptLauncher& launcher, const std::string& path) {
  uv_loop_t loop;
  uv_loop_init(&loop);
  Outcome outcome;
  bool closed = false;
  LoopScriptEvents events;
  // Keeps the result but does not end the wait below: the script's handles may still be open at
  // this point.
  events.done = [&](int returncode, std::string output, std::string error_output) {
    outcome = {returncode, std::move(output), std::move(error_output)};
  };
  events.closed = [&] { closed = true; };
  // Each UV_RUN_ONCE call blocks until there is something to handle, so this waits without
  // spinning. If the closed event never came, the test would hang here.
  auto script = launcher.start(&loop, launch_of(path), std::move(events));
  while (!closed) uv_run(&loop, UV_RUN_ONCE);
  // The script object goes before the last run of the loop, so that any close callbacks its
  // destruction queues are still delivered.
  script.reset();
  uv_run(&loop, UV_RUN_DEFAULT);
  // uv_loop_close returns UV_EBUSY while a handle is still open, so zero here also shows that the
  // launcher left nothing behind on the loop.
  EXPECT_EQ(uv_loop_close(&loop), 0);
  return outcome;
}

// GoogleTest builds a new fixture for each test, so scripts written by one test are not there for
// the next.
class SameAsPython : public ::testing::Test {
 protected:
  std::string script(const Case& c) {
    const auto path = folder.path() / (std::string(c.name) + ".py");
    test::write_text(path, "import os, sys, time\n" + c.body + "\n");
    return path.string();
  }
  test::TempFolder folder;
};

TEST_F(SameAsPython, ThreadPoolLauncher) {
  LocalProcessLauncher plain;
  // One warm launcher serves the whole table. A recursion limit, excepthook or signal handler that
  // leaked from one script into the server would therefore show up as a difference in a later
  // case.
  WarmProcessLauncher warm({});
  for (const auto& c : cases()) {
    // Both launchers run the very same file, because the path appears in tracebacks and in
    // sys.argv.
    const std::string path = script(c);
    EXPECT_EQ(run_blocking(warm, path), run_blocking(plain, path)) << c.name;
  }
}

// Sources Python reads in its own way, as bytes: no prelude line may shift them.
TEST_F(SameAsPython, SourceIsReadAsPythonReadsIt) {
  // These are raw bytes: a lone \xe9 is é in Latin-1 but not valid UTF-8. The NUL case passes its
  // length, 8 for `print(1)` plus the NUL and the newline, since a std::string made from the bare
  // literal would stop at the NUL.
  const std::vector<std::pair<const char*, std::string>> sources = {
      {"invalid_utf8_comment", "import sys\n# caf\xe9\nprint(1)\n"},
      {"invalid_utf8_string", "print('\xff\xfe')\n"},
      {"latin1_cookie", "# -*- coding: latin-1 -*-\nprint('caf\xe9')\n"},
      {"cookie_on_line_two", "#!/usr/bin/env python\n# vim: set fileencoding=latin-1 :\nprint('\xe9')\n"},
      {"unknown_cookie", "# coding: nonesuch\nprint(1)\n"},
      {"bom", "\xef\xbb\xbfprint('bom')\n"},
      {"bom_and_latin1_cookie", "\xef\xbb\xbf# coding: latin-1\nprint(1)\n"},
      {"nul_byte", std::string("print(1)\0\n", 10)},
      {"cookie_does_not_fit", "# coding: ascii\nprint('\xc3\xa9')\n"},
  };
  LocalProcessLauncher plain;
  WarmProcessLauncher warm({});
  for (const auto& [name, source] : sources) {
    const auto path = (folder.path() / (std::string(name) + ".py")).string();
    // Written directly and not through script(): Python looks for a coding cookie on the first two
    // lines alone, and for a byte order mark at the very start of the file.
    test::write_text(path, source);
    EXPECT_EQ(run_blocking(warm, path), run_blocking(plain, path)) << name;
  }
}

TEST_F(SameAsPython, EventLoopLauncher) {
  UvProcessLauncher plain;
  // The launcher outlives the loops: run_on_loop makes and closes a new one for each script, so
  // the launcher cannot keep a handle on a loop from one script to the next.
  WarmLoopLauncher warm({});
  for (const auto& c : cases()) {
    const std::string path = script(c);
    EXPECT_EQ(run_on_loop(warm, path), run_on_loop(plain, path)) << c.name;
  }
}

TEST_F(SameAsPython, MissingScript) {
  const std::string path = (folder.path() / "missing.py").string();
  LocalProcessLauncher plain;
  WarmProcessLauncher warm({});
  const Outcome expected = run_blocking(plain, path);
  // Python exits with 2 when it cannot open its script. Pinning the plain result first keeps two
  // equally broken launches from passing as equal.
  EXPECT_EQ(expected.returncode, 2);
  EXPECT_EQ(run_blocking(warm, path), expected);
}

// A folder with __main__.py runs through runpy, whose frames both show.
TEST_F(SameAsPython, FolderWithMain) {
  const auto path = folder.path() / "package";
  std::filesystem::create_directory(path);
  test::write_text(path / "__main__.py",
                   "import sys, traceback\ntraceback.print_stack()\nprint(sys.argv, sys._getframe().f_back.f_code.co_name)\n"
                   "raise KeyError('k')\n");
  LocalProcessLauncher plain;
  WarmProcessLauncher warm({});
  const Outcome expected = run_blocking(plain, path.string());
  // The uncaught KeyError gives 1. As with the missing script, the plain result is checked by
  // itself before it serves as the expectation.
  EXPECT_EQ(expected.returncode, 1);
  EXPECT_EQ(run_blocking(warm, path.string()), expected);
}

// The server's channel stays with the server. (What a plain child inherits
// varies with the harness, so this is no comparison.)
TEST_F(SameAsPython, ChildrenHoldNoSocket) {
  // os.listdir has a descriptor of its own open while it reads the folder, and that one is in the
  // list but closed afterwards. The exists test runs before readlink and drops it; without it
  // readlink would raise.
  const std::string path =
      script({"sockets",
              "fds = [os.readlink('/proc/self/fd/' + f) for f in os.listdir('/proc/self/fd')\n"
              "       if os.path.exists('/proc/self/fd/' + f)]\n"
              "print([f for f in fds if f.startswith('socket:')])"});
  WarmProcessLauncher warm({});
  EXPECT_EQ(run_blocking(warm, path).output, "[]\n");
}

TEST_F(SameAsPython, PreloadedModulesAreImportedAlready) {
  // The script imports neither module itself, so True can only come from what the server had
  // loaded. The prelude's os, sys and time are no help in this.
  const std::string path = script({"preloaded", "print('json' in sys.modules, 'dorv' in sys.modules)"});
  WarmProcessLauncher warm({{"json"}});
  EXPECT_EQ(run_blocking(warm, path).output, "True True\n");
}

// The run's environment with PATH (and so `python`) replaced for a while.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~EnvironmentVariable() {
    // A variable that was not set is removed again and not left empty, since programs can tell the
    // two apart.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not copied, so the name must outlive the object. The callers in these tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Returns the message of a failed start, or an empty string if the server came up, which matches
// none of the expected texts. An exception of another type is not caught and fails the calling
// test.
std::string start_failure(const WarmStart& warm) {
  try {
    WarmProcessLauncher launcher(warm);
  } catch (const ScriptServerError& error) {
    return error.what();
  }
  return "";
}

// A random state a preloaded module makes at import (numpy's legacy global
// one, here a stand-in of the same name) differs in every script.
TEST_F(SameAsPython, RandomStatesAreReseeded) {
  const auto modules = folder.path() / "modules";
  std::filesystem::create_directories(modules / "numpy" / "random");
  // The submodule is imported here so that a plain `import numpy` is enough to reach numpy.random.
  test::write_text(modules / "numpy" / "__init__.py", "from . import random\n");
  // The fixed seed 0 is the point: scripts find preloaded modules already imported, so without a
  // new seed each would go on from the same state and print the same second number.
  test::write_text(modules / "numpy" / "random" / "__init__.py",
                   "import random as _random\n_state = _random.Random(0)\n"
                   "def seed(value=None):\n    _state.seed(value)\n"
                   "def random():\n    return _state.random()\nat_import = random()\n");
  // Draws from Python's own generator during the preload, so that its state, too, exists in the
  // server before any script starts.
  test::write_text(modules / "draws_at_import.py", "import random\nat_import = random.random()\n");
  const std::string path = script({"draws", "import random, numpy\nprint(random.random(), numpy.random.random())"});
  const std::string old_path = std::getenv("PYTHONPATH") ? std::getenv("PYTHONPATH") : "";
  EnvironmentVariable python_path("PYTHONPATH", (modules.string() + ":" + old_path).c_str());
  WarmProcessLauncher warm({{"draws_at_import", "numpy"}});
  const Outcome first = run_blocking(warm, path);
  const Outcome second = run_blocking(warm, path);
  ASSERT_EQ(first.returncode, 0) << first.error_output;
  // Splits at the first space: "0.25 0.5\n" gives "0.25" and "0.5\n". The newline stays on the
  // second part of both runs and does not disturb the comparison.
  const auto numbers = [](const std::string& line) {
    return std::make_pair(line.substr(0, line.find(' ')), line.substr(line.find(' ') + 1));
  };
  // The two generators are compared separately, because comparing whole lines would pass if just
  // one of them had been reseeded.
  EXPECT_NE(numbers(first.output).first, numbers(second.output).first) << first.output;
  EXPECT_NE(numbers(first.output).second, numbers(second.output).second) << first.output;
}

// A preloaded module that takes the server's channel away: its cause is
// what the server said on its standard error before it was ready.
TEST(ScriptServer, APreloadThatClosesTheChannelIsNamed) {
  test::TempFolder modules;
  // The module imports without an error of its own, so the server has to notice the lost
  // descriptor by itself.
  test::write_text(modules.path() / "closes_fd3.py", "import os\nos.close(3)\n");
  const std::string old_path = std::getenv("PYTHONPATH") ? std::getenv("PYTHONPATH") : "";
  EnvironmentVariable python_path("PYTHONPATH", (modules.path().string() + ":" + old_path).c_str());
  EXPECT_EQ(start_failure({{"json", "closes_fd3"}}),
            "Could not start the script server: Could not preload module 'closes_fd3': it closed or replaced file "
            "descriptor 3, the script server's channel to dorv (exit status 1)");
}

TEST(ScriptServer, StartFailuresNameTheirCause) {
  // json loads without trouble and comes first, so the message has to name the module that failed
  // and not simply the first in the list.
  EXPECT_EQ(start_failure({{"json", "no_such_module_for_dorv"}}),
            "Could not start the script server: Could not preload module 'no_such_module_for_dorv': "
            "ModuleNotFoundError: No module named 'no_such_module_for_dorv'");
  {
    EnvironmentVariable path("PATH", "/nonexistent");
    const std::string message = start_failure({});
    // Status 127 is the usual one for a command that was not found. Only these parts are checked,
    // as the wording around them may differ between systems.
    EXPECT_NE(message.find("python"), std::string::npos) << message;
    EXPECT_NE(message.find("not found (exit status 127)"), std::string::npos) << message;
  }
  {
    // Only where the interpreter has no installed copy of the package (the set-up script installs one).
    EnvironmentVariable python_path("PYTHONPATH", "/nonexistent");
    // PATH is restored by now, since the block above has ended, so python can be found again. The
    // probe runs under the replaced PYTHONPATH and so sees the same packages as the server would.
    if (std::system("python -c 'import dorv' 2>/dev/null") != 0) {
      EXPECT_EQ(start_failure({}),
                "Could not start the script server: ModuleNotFoundError: No module named 'dorv' (exit status 1)");
    }
  }
}

TEST(ScriptServer, PreloadNamesMustBeModuleNames) {
  // Spaces around a name are trimmed and the empty item between two commas is dropped, so four
  // items give three names.
  EXPECT_EQ(preload_modules("numpy, os.path,,json "), (std::vector<std::string>{"numpy", "os.path", "json"}));
  // Every dotted part must be an identifier: "1x" starts with a digit, "x.", ".x" and "a..b" have
  // an empty part, and the others hold characters no identifier may have.
  for (const char* bad : {"a b", "a;b", "1x", "x.", ".x", "a..b", "$(touch x)"}) {
    EXPECT_THROW(preload_modules(bad), core::ValueError) << bad;
  }
  // The names travel as one argument joined by commas, the same form that preload_modules splits.
  // With no names the option is left out altogether, as the next check shows.
  EXPECT_EQ(warm_arguments({{"a", "b.c"}}), (std::vector<std::string>{"--warm", "--preload", "a,b.c"}));
  EXPECT_EQ(warm_arguments({}), (std::vector<std::string>{"--warm"}));
}

// A server that dies ends the evaluation, even one that ignores script errors.
template <class Evaluator>
class ServerDeath : public ::testing::Test {};

// Gives the typed test one way to call either evaluator: both structs offer evaluate with the same
// signature.
struct ThreadPool {
  static void evaluate(const test::FakeTree& tree, const std::string& root) {
    runner_multithread::Runner runner;
    // The tree comes from the fake hooks, while the scripts run as real processes through the warm
    // launcher. Both must be in place before eval_tree is called.
    runner.hooks().get_container = tree.hooks().get_container;
    runner.hooks().get_script_info = tree.hooks().get_script_info;
    runner.set_launcher(std::make_shared<WarmProcessLauncher>(WarmStart{}));
    RunOptions options;
    // With this set a script's own failure would not end the run, so an exception that still gets
    // out must come from the server's death.
    options.ignore_errors = true;
    runner.eval_tree(root, options);
  }
};

struct Concurrent {
  static void evaluate(const test::FakeTree& tree, const std::string& root) {
    runner_async::Runner runner;
    runner.hooks().get_container = tree.hooks().get_container;
    runner.hooks().get_script_info = tree.hooks().get_script_info;
    runner.set_launcher(std::make_shared<WarmLoopLauncher>(WarmStart{}));
    RunOptions options;
    options.ignore_errors = true;
    // The blocking form of the call, so that the error reaches the test as an ordinary exception.
    runner.eval_tree_sync(root, options);
  }
};

using Evaluators = ::testing::Types<ThreadPool, Concurrent>;
TYPED_TEST_SUITE(ServerDeath, Evaluators);

TYPED_TEST(ServerDeath, EndsTheEvaluationWithOneError) {
  test::FakeTree tree;
  tree.add("R", {"A"}, {{"after", 0}});
  // The script's parent process is the server, so os.getppid() names the process to kill. The long
  // sleep keeps the script from ending by itself first. "later" follows it in the same Container
  // and "after" belongs to the parent R, so neither may start.
  tree.add("A", {},
           {{"kills_server", 0, true, "import signal\nos.kill(os.getppid(), signal.SIGKILL)\ntime.sleep(30)"},
            {"later", 1}});
  try {
    TypeParam::evaluate(tree, tree.id("R"));
    // Without this the test would pass when no exception came at all.
    ADD_FAILURE() << "the evaluation went on";
  } catch (const ScriptServerError& error) {
    // rfind with position 0 can match only at the start, which makes this a prefix test. Signal 9
    // is SIGKILL, and the rest of the message is left open.
    EXPECT_EQ(std::string(error.what()).rfind("The script server stopped unexpectedly (ended by signal 9", 0), 0u)
        << error.what();
  }
  EXPECT_EQ(tree.started(), std::vector<std::string>{"kills_server"});
}

}  // namespace
}  // namespace dorv::runners
