// The analysis process: its command tables, the run command's real failure
// report reduced to a message, and real shells running a fake or the real
// `dorv` program: output, errors, quoting, cancelling and the in-process
// fallback.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "analysis/run_function.hpp"
#include "analysis/run_lock.hpp"
#include "desktop/analysis/analysis_command.hpp"
#include "desktop/analysis/analysis_runner.hpp"
#include "desktop/analysis/dorv_runner_process.hpp"
#include "desktop/analysis/in_process_runner.hpp"
#include "desktop/analysis/process_tree.hpp"
#include "desktop/analysis/run_choices.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/lib/error_report.hpp"
#include "runners/runner_multithread.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::desktop::AnalysisState;

namespace {

// The quiet time handed to the processes under test, shorter than their default of 300 ms. The
// pauses in the fake scripts are chosen against it, so changing it can change how output is
// grouped.
constexpr int io_timeout_ms = 100;
// An upper bound for waiting, not a delay: the waits end as soon as their condition holds.
constexpr int generous_ms = 30000;

// A folder put first on PATH for the test's life, holding a `dorv` program.
class FakeBin {
 public:
  // The shell searches PATH from the front, so this folder's dorv wins over an installed one. The
  // environment belongs to the whole test process and is inherited by children when they start, so
  // the object must be in place before a process is run.
  FakeBin() : old_path_(qgetenv("PATH")), old_home_(qgetenv("HOME")) {
    qputenv("PATH", folder_.path().toUtf8() + ':' + old_path_);
  }
  // Restores both variables, as write_dorv may have changed HOME as well.
  ~FakeBin() {
    qputenv("PATH", old_path_);
    qputenv("HOME", old_home_);
  }

  // A shell script as `dorv`. The interactive shell then starts from a home
  // without start-up files: a user's may take seconds, and a fake needs none.
  void write_dorv(const QByteArray& body) const {
    qputenv("HOME", folder_.path().toUtf8());
    const QString path = folder_.file("dorv");
    folder_.write("dorv", "#!/bin/sh\n" + body + "\n");
    // A newly written file is not executable, and the shell runs only executable files from PATH.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
  }
  // The real program of this build as `dorv`.
  void link_real_dorv() const { QVERIFY(QFile::link(QStringLiteral(DORV_PROGRAM), folder_.file("dorv"))); }

 private:
  testing::TempFolder folder_;
  QByteArray old_path_;
  QByteArray old_home_;
};

// What a process reported, in order.
QStringList record(DorvRunnerProcess& process) {
  // The log lives on the heap and belongs to the process: it is deleted when the process object is
  // destroyed, so the signal handlers and log_of can use it until then.
  auto* log = new QStringList;
  QObject::connect(&process, &QObject::destroyed, [log] { delete log; });
  QObject::connect(&process, &DorvRunnerProcess::success, [log] { *log << "success"; });
  QObject::connect(&process, &DorvRunnerProcess::terminated, [log] { *log << "terminated"; });
  QObject::connect(&process, &DorvRunnerProcess::proc_output, [log](const QString& t) { *log << "output:" + t; });
  QObject::connect(&process, &DorvRunnerProcess::proc_error, [log](const QString& t) { *log << "proc_error:" + t; });
  QObject::connect(&process, &DorvRunnerProcess::script_error,
                   [log](const QString& t) { *log << "script_error:" + t; });
  // Keeps the pointer as a number in a dynamic property, so log_of needs nothing but the process.
  // The list returned below is empty and is not the log.
  process.setProperty("log", QVariant::fromValue(reinterpret_cast<quintptr>(log)));
  return {};
}

// Needs an earlier call of record on the same process; without it the property is missing and the
// pointer is null.
const QStringList& log_of(const DorvRunnerProcess& process) {
  return *reinterpret_cast<QStringList*>(process.property("log").value<quintptr>());
}

// Runs until the process ended and its last read was reported, then gives
// late reports a few quiet times to show up.
void run_to_end(DorvRunnerProcess& process, const QString& root) {
  process.run(root);
  // The process can end before its last output has been gathered, so both the exit and a settled
  // status are awaited. On a timeout the macro leaves only this function, and the calling test
  // goes on to its own checks.
  QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning && process.done_status() != DoneStatus::pending &&
                               process.done_status() != DoneStatus::not_done,
                           generous_ms);
  QTest::qWait(io_timeout_ms * 3);
}

// A project of one Container whose one script has `body`.
void write_project(const testing::TempFolder& project, const QByteArray& script, const QByteArray& body) {
  // Calling this again on the same folder replaces _scripts.json, so only the newest script is
  // listed, even though the older script file is still there.
  project.write("_container.json", "{}");
  project.write("_scripts.json", "[{\"script\": \"" + script + "\", \"priority\": 0, \"autorun\": true}]");
  project.write(QString::fromUtf8(script), body);
}

// Starts the program directly, with no shell between, so the text holds no shell notices. A
// timeout is returned as text, which then shows up in the caller's failed comparison.
QString run_real_dorv_stderr(const QString& root) {
  QProcess dorv;
  dorv.start(QStringLiteral(DORV_PROGRAM), {"run", "-r", root});
  if (!dorv.waitForFinished(generous_ms)) return "did not finish";
  return QString::fromUtf8(dorv.readAllStandardError());
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which is then run once for each row.
class AnalysisProcessTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // The columns are the platform, the two preferences, and the expected program and arguments.
  void commandTables_data() {
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QString>("python");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    // An interactive shell reads the user's start-up file, so a PATH set there applies. The
    // closing "exit 0;" gives the shell a successful exit code whatever the run returned, so a
    // failure has to be recognised from the error output.
    QTest::newRow("linux") << Platform::linux_ << ""
                           << ""
                           << "/bin/bash" << QStringList{"-i", "-c", "dorv run -r '/data/my root'; exit 0;"};
    // With a Python preference, the dorv command becomes that interpreter running the module
    // dorv_cli; the rest of the line stays the same.
    QTest::newRow("linux python") << Platform::linux_ << ""
                                  << "/opt/py/bin/python"
                                  << "/bin/bash"
                                  << QStringList{"-i", "-c",
                                                 "/opt/py/bin/python -m dorv_cli run -r '/data/my root'; exit 0;"};
    QTest::newRow("mac") << Platform::mac << ""
                         << ""
                         << "/bin/zsh" << QStringList{"-i", "-c", "dorv run -r '/data/my root'; exit 0;"};
    // The preference goes as it stands, its own quotes included.
    QTest::newRow("mac python quoted") << Platform::mac << ""
                                       << "\"/Applications/Py 3/python\""
                                       << "/bin/zsh"
                                       << QStringList{"-i", "-c",
                                                      "\"/Applications/Py 3/python\" -m dorv_cli run -r "
                                                      "'/data/my root'; exit 0;"};
    // The terminal preference changes the program only; the arguments still follow the platform.
    // The same holds for the Windows row with a terminal below.
    QTest::newRow("mac terminal") << Platform::mac << "/usr/local/bin/fish"
                                  << ""
                                  << "/usr/local/bin/fish"
                                  << QStringList{"-i", "-c", "dorv run -r '/data/my root'; exit 0;"};
    // Here the root is put in double quotes, and the line has no "exit 0;" at its end.
    QTest::newRow("windows") << Platform::windows << ""
                             << ""
                             << "cmd.exe" << QStringList{"/c", "dorv run -r \"/data/my root\""};
    QTest::newRow("windows python") << Platform::windows << ""
                                    << "C:\\Python\\python.exe"
                                    << "cmd.exe"
                                    << QStringList{"/c", "C:\\Python\\python.exe -m dorv_cli run -r \"/data/my root\""};
    QTest::newRow("windows terminal") << Platform::windows << "powershell.exe"
                                      << ""
                                      << "powershell.exe" << QStringList{"/c", "dorv run -r \"/data/my root\""};
  }

  void commandTables() {
    QFETCH(Platform, platform);
    QFETCH(QString, terminal);
    QFETCH(QString, python);
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    // The platform is an argument and not read from the host, so the tables for the three systems
    // can be checked on any of them.
    QCOMPARE(analysis_program(platform, terminal), program);
    QCOMPARE(analysis_args(platform, "/data/my root", python), args);
  }

  void warmAddsItsOptionToTheRunCommand() {
    QCOMPARE(run_command_text(Platform::linux_, "/r", "", true), QString("dorv run -r '/r' --warm"));
    QCOMPARE(run_command_text(Platform::windows, "C:/r", "py", true), QString("py -m dorv_cli run -r \"C:/r\" --warm"));
    // The option belongs to the run command, so it must stand before the semicolon; after it, the
    // shell would take it for a command of its own.
    QCOMPARE(analysis_args(Platform::linux_, "/r", "", true).last(), QString("dorv run -r '/r' --warm; exit 0;"));
  }

  void posixQuotingKeepsEveryCharacter() {
    // Nothing can be escaped inside single quotes in a POSIX shell. The quote is therefore closed,
    // an escaped quote added, and a new quote opened: it's becomes 'it'\''s'.
    QCOMPARE(quote_for_shell(Platform::linux_, "it's"), QString("'it'\\''s'"));
    // Inside single quotes the dollar sign and the backticks have no effect, so they need no
    // escaping.
    QCOMPARE(quote_for_shell(Platform::mac, "$HOME `x`"), QString("'$HOME `x`'"));
  }

  void settingsAreReadAtEveryCall() {
    // This one object is used throughout, before and after the settings change, so a value
    // remembered from construction or from an earlier call would fail the later comparisons.
    DorvRunnerProcess process;
    QCOMPARE(process.io_timeout(), 300);
    QCOMPARE(process.platform(), dorv::desktop::host_platform());
    QCOMPARE(process.done_status(), DoneStatus::not_done);
    QCOMPARE(process.get_analysis_program(), analysis_program(process.platform(), ""));
    QCOMPARE(process.get_analysis_args("/r"), analysis_args(process.platform(), "/r", ""));
    QSettings().setValue("analysis/executables/terminal", "/bin/sh");
    QSettings().setValue("analysis/executables/python", "/usr/bin/python3");
    QCOMPARE(process.get_analysis_program(), QString("/bin/sh"));
    QCOMPARE(process.get_analysis_args("/r"), analysis_args(process.platform(), "/r", "/usr/bin/python3"));
    // "Start scripts from a warm interpreter".
    QSettings().setValue("analysis/warm", true);
    QCOMPARE(process.get_analysis_args("/r"), analysis_args(process.platform(), "/r", "/usr/bin/python3", true));
    // Removes the whole group, so these preferences do not carry over to the tests that follow.
    QSettings().remove("analysis");
  }

  void errorOutputIsReduced_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // "<none>" for no error
    QTest::newRow("empty") << "  \n"
                           << "<none>";
    // An interactive shell prints "exit" when it leaves, so that line alone is not a failure.
    QTest::newRow("exit") << "exit\n"
                          << "<none>";
    QTest::newRow("warning") << "Warning: careful\n"
                             << "Warning: careful\n";
    QTest::newRow("other failure") << "KeyError: 'x'\n"
                                   << "KeyError: 'x'\n";
    // With no command in the report there is no script or Container to name, so only the text
    // after the exception's name is left.
    QTest::newRow("report without command")
        << "subprocess.CalledProcessError: something returned non-zero exit status 4."
        << "something returned non-zero exit status 4.";
    // The command line holds the Container in brackets and the script in quotes, and both go into
    // the first sentence. The script's own output follows, then the exit status; the traceback
    // heading and the closing "exit" are dropped.
    QTest::newRow("report")
        << "Traceback\nsubprocess.CalledProcessError: Command '[/p/c] python \"/p/c/s.py\"\nbad\n' returned "
           "non-zero exit status 2.\nexit\n"
        << "While running \"/p/c/s.py\" on \"/p/c\" an error occurred.\nbad\nreturned non-zero exit status 2.";
  }

  void errorOutputIsReduced() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The function gives no value when there is nothing to report, which differs from an empty
    // message; the placeholder makes that visible in the table.
    QCOMPARE(reduce_error_output(text).value_or("<none>"), expected);
  }

  void shellNoticesAreNotTheAnalysis() {
    QCOMPARE(without_shell_notices("bash: cannot set terminal process group (-1): Inappropriate ioctl for device\n"
                                   "bash: no job control in this shell\nreal\nexit\n"),
             QString("real\n"));
    QCOMPARE(without_shell_notices("exit"), QString());
    // Only a line that is exactly "exit" counts as a notice; longer text that begins with the word
    // is kept.
    QCOMPARE(without_shell_notices("exit code 3\n"), QString("exit code 3\n"));
    // The run's progress lines about scripts and jobs go to the same stream, and are dropped along
    // with the shell's notices.
    QCOMPARE(
        without_shell_notices("Scripts 3/10 done, 2 running, 0 failed, 60.0 s\nJobs 1/4 done, 1 running, 2 pending, "
                              "0 failed, 120.5 s\nreal\n"),
        QString("real\n"));
  }

  // The run command's own report, from this build, for a script that fails.
  void realFailureReportIsReduced() {
    testing::TempFolder project;
    // The script writes one line to its error output and leaves with 2, the two details that must
    // survive in the reduced message.
    write_project(project, "fail.py", "import sys\nsys.stderr.write('boom: bad value\\n')\nsys.exit(2)\n");
    const QString root = project.path();
    const QString report = run_real_dorv_stderr(root);
    // Checked first, so that a change in the report's form is told apart from a change in how it
    // is reduced.
    QVERIFY2(report.contains("subprocess.CalledProcessError"), qPrintable(report));
    QCOMPARE(reduce_error_output(report).value_or("<none>"),
             QString("While running \"%1/fail.py\" on \"%1\" an error occurred.\nboom: bad value\n"
                     "returned non-zero exit status 2.")
                 .arg(root));

    // A Python traceback keeps its lines in the middle.
    write_project(project, "raise.py", "raise ValueError('wrong thing')\n");
    const QString traced = reduce_error_output(run_real_dorv_stderr(root)).value_or("<none>");
    const QStringList lines = traced.split('\n');
    // Only fixed lines are compared in full. The middle of a traceback varies with the Python
    // version, so it is searched for the exception's line alone.
    QCOMPARE(lines.first(), QString("While running \"%1/raise.py\" on \"%1\" an error occurred.").arg(root));
    QCOMPARE(lines.at(1), QString("Traceback (most recent call last):"));
    QVERIFY2(traced.contains("ValueError: wrong thing\n"), qPrintable(traced));
    QCOMPARE(lines.last(), QString("returned non-zero exit status 1."));
  }

  // Control characters in the folder names reach the report escaped, and the
  // Container and script are still found in it, as the report names them.
  void realFailureReportOfFolderWithControlCharacters() {
    testing::TempFolder project;
    // The name holds an escape character, a carriage return and a line break, and the last of
    // these could cut a report that is read line by line.
    const QString name = QString::fromUtf8("red\x1b[31m\rover\nline");
    QVERIFY(QDir(project.path()).mkdir(name));
    const QString root = project.path() + '/' + name;
    // The helper writes to the top of a temporary folder, so the files are made there and then
    // moved into the oddly named one.
    write_project(project, "fail.py", "import sys\nsys.stderr.write('boom\\n')\nsys.exit(2)\n");
    for (const char* file : {"_container.json", "_scripts.json", "fail.py"}) {
      QVERIFY(QFile::rename(project.path() + '/' + file, root + '/' + file));
    }
    const QString report = run_real_dorv_stderr(root);
    // The doubled backslashes stand for the visible escapes in the report: a backslash followed by
    // n, for example, and not a line break.
    const QString shown = project.path() + "/red\\x1b[31m\\rover\\nline";
    QVERIFY2(report.contains("Command '[" + shown + "] python \"" + shown + "/fail.py\"\n"), qPrintable(report));
    QCOMPARE(reduce_error_output(report).value_or("<none>"),
             QString("While running \"%1/fail.py\" on \"%1\" an error occurred.\nboom\n"
                     "returned non-zero exit status 2.")
                 .arg(shown));
  }

  void realFailureThroughTheShell() {
    FakeBin bin;
    // HOME is left alone here, so the shell runs with the user's own start-up files, unlike in the
    // tests with a fake.
    bin.link_real_dorv();
    testing::TempFolder project;
    write_project(project, "fail.py", "import sys\nprint('before')\nsys.stderr.write('boom\\n')\nsys.exit(2)\n");
    DorvRunnerProcess process(io_timeout_ms);
    record(process);
    run_to_end(process, project.path());
    // The log has a single entry: what the script printed arrives inside the failure report, so
    // there is no separate output entry.
    QCOMPARE(
        log_of(process),
        // The run command reports the script's output before its error output.
        QStringList{QString("script_error:While running \"%1/fail.py\" on \"%1\" an error occurred.\nbefore\nboom\n"
                            "returned non-zero exit status 2.")
                        .arg(project.path())});
    QCOMPARE(process.done_status(), DoneStatus::script_error);
  }

  void fakeRunsEndAsTheyShould_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<DoneStatus>("status");
    // The two lines come within one quiet time and are therefore reported together, without the
    // final line break.
    QTest::newRow("output") << QByteArray("echo one; echo two") << QStringList{"output:one\ntwo", "success"}
                            << DoneStatus::success;
    QTest::newRow("nothing") << QByteArray("true") << QStringList{"success"} << DoneStatus::success;
    // The exit code 3 is hidden by the "exit 0;" at the end of the shell's command line, and
    // nothing was written to error output, so this counts as a success.
    QTest::newRow("exit code alone") << QByteArray("echo done; exit 3") << QStringList{"output:done", "success"}
                                     << DoneStatus::success;
    // Text on error output decides the result: even a warning from a program that ends normally
    // makes it a script error.
    QTest::newRow("warning") << QByteArray("echo 'Warning: careful' >&2")
                             << QStringList{"script_error:Warning: careful\n"} << DoneStatus::script_error;
    // Reads are reported in the order they began (after the shell's own
    // notices on error output have been read).
    QTest::newRow("output, then an error")
        << QByteArray("sleep 0.5; echo progress; sleep 0.05; echo oops >&2")
        << QStringList{"output:progress", "script_error:oops\n"} << DoneStatus::script_error;
    // Output that pauses longer than the quiet time is reported in parts.
    QTest::newRow("pause") << QByteArray("echo one; sleep 0.6; echo two")
                           << QStringList{"output:one", "output:two", "success"} << DoneStatus::success;
    // The octal 351 is a single byte that does not form valid UTF-8 with the space after it. It
    // becomes the replacement character, and the rest of the line is kept.
    QTest::newRow("not utf-8") << QByteArray("printf 'caf\\351 ok\\n'")
                               << QStringList{QString("output:caf") + QChar(0xFFFD) + " ok", "success"}
                               << DoneStatus::success;
    // The parent of the fake script is the shell itself, so this kills the shell and not the
    // command. That is reported as a process error, not as a script error.
    QTest::newRow("shell crash") << QByteArray("kill -SEGV $PPID") << QStringList{"proc_error:An error occurred."}
                                 << DoneStatus::error;
  }

  void fakeRunsEndAsTheyShould() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QFETCH(DoneStatus, status);
    FakeBin bin;
    bin.write_dorv(body);
    DorvRunnerProcess process(io_timeout_ms);
    record(process);
    // The root is never looked at, as the fake script ignores its arguments.
    run_to_end(process, "/unused");
    QCOMPARE(log_of(process), expected);
    QCOMPARE(process.done_status(), status);
  }

  // The terminal preference names the program; its exit code is not consulted.
  void terminalPreferenceAndExitCode() {
    testing::TempFolder folder;
    // Prints its arguments with a bar after each, so the log shows where one ends and the next
    // begins: the whole command line has to arrive as the third.
    folder.write("terminal", "#!/bin/sh\nprintf '%s|' \"$@\"\nexit 5\n");
    QFile::setPermissions(folder.file("terminal"), QFile::permissions(folder.file("terminal")) | QFile::ExeOwner);
    QSettings().setValue("analysis/executables/terminal", folder.file("terminal"));
    QSettings().setValue("analysis/executables/python", "py");
    DorvRunnerProcess process(io_timeout_ms);
    record(process);
    run_to_end(process, "/r");
    QCOMPARE(log_of(process), (QStringList{"output:-i|-c|py -m dorv_cli run -r '/r'; exit 0;|", "success"}));
    // The code 5 is available from the process, yet the run above was reported as a success.
    QCOMPARE(process.exitCode(), 5);
    QSettings().remove("analysis");
  }

  // Whatever the root holds, the run command gets it as one argument.
  void rootReachesTheRunCommandUnchanged() {
    FakeBin bin;
    // Prints the number of arguments first. A root split at a space or line break would give more
    // than 3, and an expanded variable or command would change the last one.
    bin.write_dorv("printf '%s|' \"$#\" \"$@\"");
    const QString root = "/data/a b\"c'd$HOME `echo x` !x\\y\nz;e&f*";
    DorvRunnerProcess process(io_timeout_ms);
    record(process);
    run_to_end(process, root);
    QCOMPARE(log_of(process), (QStringList{"output:3|run|-r|" + root + "|", "success"}));
  }

  // The GUI thread keeps running while output is gathered.
  void readingNeverBlocks() {
    FakeBin bin;
    bin.write_dorv("for i in 1 2 3 4 5 6; do echo $i; sleep 0.05; done");
    // The lines come about 50 ms apart, well inside the quiet time of 300 ms, so the six of them
    // are expected as one report.
    DorvRunnerProcess process(300);
    record(process);
    QTimer ticker;
    int ticks = 0;
    QElapsedTimer longest;
    qint64 longest_gap = 0;
    connect(&ticker, &QTimer::timeout, [&] {
      // The first tick has no earlier one to measure from, and the clock is not started until the
      // line below, so it is left out.
      if (ticks++ > 0) longest_gap = std::max(longest_gap, longest.elapsed());
      longest.restart();
    });
    ticker.start(10);
    run_to_end(process, "/unused");
    QCOMPARE(log_of(process), (QStringList{"output:1\n2\n3\n4\n5\n6", "success"}));
    // A read that waited for the quiet time inside the event loop would hold back the ticker for
    // 300 ms or more, so a longest gap under 200 ms rules that out.
    QVERIFY2(longest_gap < 200, qPrintable(QString::number(longest_gap)));
  }

  void processTreeListsDirectChildren() {
    QProcess shell;
    // The final wait keeps the shell alive as the parent of two sleeping processes, and lets it
    // end once both are gone.
    shell.start("/bin/sh", {"-c", "sleep 30 & sleep 30 & wait"});
    QVERIFY(shell.waitForStarted());
    // The children appear some time after the shell has started, so the count is polled. A result
    // without a value is treated as no children yet.
    QTRY_COMPARE_WITH_TIMEOUT(process_tree::children(shell.processId()).value_or(std::vector<qint64>{}).size(),
                              std::size_t(2), generous_ms);
    const auto children = process_tree::children(shell.processId());
    for (qint64 child : children.value()) {
      // The sleeping processes have no children of their own, but they exist: that gives an empty
      // list, whereas a process that is gone gives no value.
      QVERIFY2(process_tree::children(child).has_value(), qPrintable(QString::number(child)));
      QVERIFY(process_tree::terminate(child));
    }
    // Ending both children is enough, as the shell's wait then returns and it finishes by itself.
    QVERIFY(shell.waitForFinished(generous_ms));
    QVERIFY(!process_tree::children(shell.processId()).has_value());
    QVERIFY(!process_tree::children(0).has_value());
  }

  void cancelWithoutAProcessIsAnError() {
    DorvRunnerProcess process(io_timeout_ms);
    record(process);
    // Nothing was started, so there is nothing to stop. The error is reported, and the status
    // still changes to terminated.
    process.cancel();
    QCOMPARE(log_of(process), QStringList{"proc_error:An error occurred: No such process."});
    QCOMPARE(process.done_status(), DoneStatus::terminated);
  }

  // A real run cancelled while its script sleeps.
  void cancelEndsInTerminated() {
    FakeBin bin;
    bin.link_real_dorv();
    testing::TempFolder project;
    // The file "started" tells the test that the script is running. The line on error output is
    // there to check that it does not lead to a message of its own after the cancelling.
    write_project(project, "sleep.py",
                  "import os, sys, time\nopen(os.environ['DORV_CONTAINER_ID'] + '/started', "
                  "'w').close()\nsys.stderr.write('late\\n')\ntime.sleep(60)\n");
    AnalysisRunner runner(nullptr, io_timeout_ms);
    QSignalSpy messages(&runner, &AnalysisRunner::message);
    QElapsedTimer clock;
    clock.start();
    runner.analyze(project.path());
    QCOMPARE(runner.analysis_state(), AnalysisState::running);
    // Cancelling earlier could hit the shell before the script exists, and the case of a running
    // script would go untested.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(project.file("started")), generous_ms);
    runner.cancel_analysis();
    QCOMPARE(runner.analysis_state(), AnalysisState::cancelling);
    // The spy waits for a signal sent from now on, so the message has to come through the event
    // loop and not from within cancel_analysis.
    QVERIFY(messages.wait(generous_ms));
    // Leaves time for a late second message, which the count below would reveal.
    QTest::qWait(io_timeout_ms * 3);
    QCOMPARE(messages.count(), 1);
    const auto message = messages.at(0).at(0).value<Message>();
    QCOMPARE(message.message, QString("Analysis terminated."));
    QCOMPARE(message.type, MessageType::warning);
    QCOMPARE(runner.analysis_state(), AnalysisState::ready);
    QCOMPARE(runner.process()->done_status(), DoneStatus::terminated);
    // The script would sleep for 60 s, so ending before 50 s shows that it was cut short.
    QVERIFY(clock.elapsed() < 50000);
  }

  void missingProgramFallsBackInProcess() {
    testing::TempFolder project;
    // The sleep keeps the script busy for a while, so that the ticks counted below can pass during
    // the run.
    write_project(project, "ok.py",
                  "import os, time\ntime.sleep(0.3)\nopen(os.environ['DORV_CONTAINER_ID'] + '/ran', 'w').close()\n");
    // A program that does not exist makes the start fail, which is what sends the runner to its
    // in-process fallback.
    QSettings().setValue("analysis/executables/terminal", project.file("no-such-shell"));
    AnalysisRunner runner(nullptr, io_timeout_ms);
    QSignalSpy messages(&runner, &AnalysisRunner::message);
    QSignalSpy finished(&runner, &AnalysisRunner::runnerFinished);
    QTimer ticker;
    int ticks = 0;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    runner.analyze(project.path());
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, generous_ms);
    QCOMPARE(messages.at(0).at(0).value<Message>().message, QString("An error occurred.\nAttempting native runner."));
    QCOMPARE(messages.at(0).at(0).value<Message>().type, MessageType::error);
    // The run goes on beside the event loop, and the command stays running.
    QCOMPARE(runner.analysis_state(), AnalysisState::running);
    // Taken when the fallback is announced, so a higher count at the end shows that the event loop
    // went on during the run.
    const int ticks_at_fallback = ticks;
    QVERIFY(finished.wait(generous_ms));
    QVERIFY(ticks > ticks_at_fallback);
    // The error about the shell and the result of the fallback are two messages, and the first
    // must not be taken for the end of the analysis.
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.at(1).at(0).value<Message>().message, QString("Analysis complete."));
    QVERIFY(QFile::exists(project.file("ran")));
    QCOMPARE(runner.analysis_state(), AnalysisState::ready);
    QSettings().remove("analysis");
  }

  // The fallback names its back-end: on a build whose default is another one
  // (-DDORV_RUNNER_BACKEND=async, which refuses `multithread`) it still runs
  // with the thread pool.
  void inProcessRunNamesTheThreadPoolBackEnd() {
    QCOMPARE(QString(InProcessRunner::backend), QString("multithread"));
    qInfo("The build's default back-end: %s", dorv::analysis::default_backend().c_str());
    testing::TempFolder project;
    write_project(project, "ok.py", "import os\nopen(os.environ['DORV_CONTAINER_ID'] + '/ran', 'w').close()\n");
    InProcessRunner runner;
    QSignalSpy success(&runner, &InProcessRunner::success);
    QSignalSpy failure(&runner, &InProcessRunner::error);
    runner.run(project.path());
    // Waits for either outcome, so a failure ends the wait at once and its text is shown by the
    // next check.
    QTRY_COMPARE_WITH_TIMEOUT(success.count() + failure.count(), 1, generous_ms);
    QVERIFY2(failure.isEmpty(), failure.isEmpty() ? "" : qPrintable(failure.at(0).at(0).toString()));
    QVERIFY(QFile::exists(project.file("ran")));

    // The fallback's settings name the back-end; left to an async default,
    // the same call is refused before any script runs.
    QCOMPARE(QString::fromStdString(InProcessRunner::run_settings().backend), QString("multithread"));
    // The first run left this file. With it gone, its absence at the end shows that the refused
    // call ran no script.
    QFile::remove(project.file("ran"));
    dorv::analysis::RunSettings async_default;
    // Sets the back-end by hand, so the refusal is tested whichever default the build has.
    async_default.backend = "async";
    bool refused = false;
    try {
      using dorv::runners::runner_multithread::MultithreadOptions;
      dorv::analysis::run(project.path().toStdString(), dorv::runners::RunOptions{},
                          dorv::analysis::BackendOptionsOf<MultithreadOptions>(MultithreadOptions{5, false, {}}),
                          async_default);
    } catch (const std::exception&) {
      refused = true;
    }
    QVERIFY(refused);
    QVERIFY(!QFile::exists(project.file("ran")));
  }

  // The in-process run records the state as `dorv run` would: afterwards
  // the status has everything up to date, "only what changed" runs what a
  // change touched and nothing else, a Container below the root records
  // into the project's one state file, and a recording run already going on
  // refuses it.
  void inProcessRunsRecordTheState() {
    testing::TempFolder outside;
    // The script and its list of runs lie outside the project, so neither counts as a change in
    // it. The script adds the Container's path relative to the root, one line for each time it
    // runs.
    outside.write("ran.py",
                  "import os\nwith open(os.environ['RAN_FILE'], 'a') as f:\n"
                  "    f.write(os.path.relpath(os.environ['DORV_CONTAINER_ID'], os.environ['RAN_ROOT']) + '\\n')\n");
    testing::TempFolder project;
    // The scripts inherit these variables from the test process, so they must be set before the
    // first run.
    qputenv("RAN_FILE", outside.file("ran.txt").toUtf8());
    qputenv("RAN_ROOT", project.path().toUtf8());
    const QByteArray scripts = "[{\"script\": \"" + outside.file("ran.py").toUtf8() + "\", \"priority\": 0}]";
    // Gives the root and the Container a below it the same script, so the list shows which of the
    // two ran.
    for (const QString& prefix : {QString(), QString("a/")}) {
      project.write(prefix + "_container.json", "{}");
      project.write(prefix + "_scripts.json", scripts);
    }
    project.write("a/data.csv", "1\n");
    const QString a = project.file("a");
    InProcessRunner runner;
    QSignalSpy success(&runner, &InProcessRunner::success);
    QSignalSpy failure(&runner, &InProcessRunner::error);
    // Runs one scope and returns the sorted names of the Containers whose script ran. Removing the
    // list and clearing both spies first makes the result belong to this run alone.
    const auto run = [&](const QString& root, RunScope scope) {
      QFile::remove(outside.file("ran.txt"));
      success.clear();
      failure.clear();
      RunChoices choices;
      choices.scope = scope;
      runner.run(root, choices);
      // Ends on success as well as on failure, so a refused run returns an empty list and the
      // caller can look into the failure spy.
      if (!QTest::qWaitFor([&] { return success.count() + failure.count() == 1; }, generous_ms))
        return QStringList{"(did not end)"};
      QStringList ran = QString::fromUtf8(outside.read("ran.txt")).split('\n', Qt::SkipEmptyParts);
      ran.sort();
      return ran;
    };
    // A reason is set for a Container that is not up to date. The root itself appears as "." in
    // the relative names.
    const auto out_of_date = [&] {
      QStringList names;
      for (const auto& entry : compute_status(project.path()).containers) {
        if (entry.reason) names << QDir(project.path()).relativeFilePath(entry.id);
      }
      names.sort();
      return names;
    };
    QCOMPARE(run(project.path(), RunScope::whole), (QStringList{".", "a"}));
    QVERIFY(QFile::exists(project.file(".dorv/state.json")));
    QCOMPARE(out_of_date(), QStringList());
    // Nothing was touched since the full run, so no script may run.
    QCOMPARE(run(project.path(), RunScope::changed), QStringList());
    project.write("a/data.csv", "1\n2\n");
    // A change inside a makes the root out of date as well, because a is part of it.
    QCOMPARE(out_of_date(), (QStringList{".", "a"}));
    QCOMPARE(run(project.path(), RunScope::changed), (QStringList{".", "a"}));
    QCOMPARE(out_of_date(), QStringList());

    // A Container below the root, alone.
    project.write("a/data.csv", "1\n2\n3\n");
    QCOMPARE(run(a, RunScope::selected), QStringList{"a"});
    QVERIFY2(failure.isEmpty(), failure.isEmpty() ? "" : qPrintable(failure.at(0).at(0).toString()));
    // The state goes into the project's file at the top and not into a second one below the
    // selected Container.
    QVERIFY(!QFile::exists(project.file("a/.dorv/state.json")));
    // Running a alone brings only a up to date; the root was affected by the same change and still
    // has to run.
    QCOMPARE(out_of_date(), QStringList{"."});

    {
      // The lock is taken on the project's root while the run asks only for a, so the refusal
      // shows that one lock covers the whole project. It is released at the end of this block.
      const auto lock = dorv::analysis::RunLock::try_take(project.path().toStdString());
      QVERIFY(lock);
      QCOMPARE(run(a, RunScope::selected), QStringList());
      QCOMPARE(failure.count(), 1);
      QVERIFY2(failure.at(0).at(0).toString().startsWith("Another recording run is in progress on " + project.path()),
               qPrintable(failure.at(0).at(0).toString()));
    }
    // Processes started by later tests would inherit the variables otherwise.
    qunsetenv("RAN_FILE");
    qunsetenv("RAN_ROOT");
  }

  void inProcessFailureAndCancel() {
    testing::TempFolder project;
    write_project(project, "fail.py", "import sys\nsys.stderr.write('boom\\n')\nsys.exit(2)\n");
    AnalysisRunner runner(nullptr, io_timeout_ms);
    QSignalSpy messages(&runner, &AnalysisRunner::message);
    // Goes to the in-process runner directly, so no shell and no fallback message are involved.
    runner.analyze_native(project.path());
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, generous_ms);
    const auto failed = messages.at(0).at(0).value<Message>();
    QCOMPARE(failed.type, MessageType::error);
    QVERIFY2(failed.message.contains("returned non-zero exit status 2."), qPrintable(failed.message));

    // Keeps the file's name but replaces its content: the script now only sleeps, so the run is
    // still going when it is cancelled.
    write_project(project, "fail.py", "import time\ntime.sleep(0.3)\n");
    runner.analyze_native(project.path());
    runner.cancel_analysis();
    QCOMPARE(runner.analysis_state(), AnalysisState::cancelling);
    // The spy still holds the message from the failed run, so the cancelled one brings the count
    // to 2.
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 2, generous_ms);
    QCOMPARE(messages.at(1).at(0).value<Message>().message, QString("Analysis terminated."));
    QCOMPARE(runner.analysis_state(), AnalysisState::ready);
  }
};

// The class is declared in a source file and not in a header, so the code that Qt's moc generates
// for it has to be included here, after the class.
QTEST_MAIN(AnalysisProcessTest)
#include "analysis_process_test.moc"
