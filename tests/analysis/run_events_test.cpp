// The events stream's lines: what the writer puts out for each kind, byte
// for byte (the desktop and other programs read them), and the typed event
// read back from them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../store/project_fixture.hpp"
#include "analysis/run_event.hpp"
#include "analysis/run_events.hpp"
#include "analysis/run_journal.hpp"
#include "store/local.hpp"
#include "support/script_log.hpp"
#include "support/temp_folder.hpp"

namespace dorv::analysis {
namespace {

using core::Json;

// The file's lines with each "time" replaced by T, after checking its form.
std::vector<std::string> lines_without_times(const std::string& text) {
  // UTC with exactly three decimals, as in 2026-01-31T12:00:00.000Z. Static, so the pattern is
  // compiled once.
  static const std::regex time(R"re("time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")re");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text closed by a line break becomes a line. For "a\nb" the loop takes "a" and leaves
  // start at 2, short of the size 3, which the check after the loop reports.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const std::string line = text.substr(start, end - start);
    EXPECT_TRUE(std::regex_search(line, time)) << line;
    lines.push_back(std::regex_replace(line, time, R"("time":T)"));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "a last line without its line break";
  return lines;
}

TEST(RunEvents, EachKindIsWrittenAsItsDocumentedLine) {
  store::testing::ProjectFolder project;
  project.container("");
  dorv::test::TempFolder outside;
  const auto path = outside.path() / "events.jsonl";
  {
    // The enclosing block destroys the writer before the file is read back below.
    RunEvents events(path);
    events.open(store::LocalDB(project.str()));
    events.run_started("/p", {"/p/a", "/p"}, 3);
    // An empty log path leaves the "log" key out of the line altogether; the next call passes one
    // and gets the key.
    events.script_started("/p/a", "/s/qc.py", "");
    events.script_started("/p/a", "/s/\x01.py", "/l/qc.log");
    events.script_skipped("/p", "/s/sum.py");
    events.script_ended("/p/a", "/s/qc.py", 0, 1.5, "");
    events.script_ended("/p/a", "/s/qc.py", 2, 0.25, "/l/qc.log");
    // No exit status at all, as for a script that could not be started: the line carries null and
    // still counts as failed.
    events.script_ended("/p/a", "/s/missing.py", std::nullopt, 0, "");
    RunSummary summary;
    summary.ran = 3;
    summary.failed = 2;
    summary.skipped = 1;
    summary.up_to_date = 4;
    summary.seconds = 2.5;
    // The status in the line comes from the ending passed here, not from the counts: with two
    // failures it still says "interrupted".
    events.run_ended(summary, RunEnding::interrupted);
    // Nothing after the last line.
    events.script_ended("/p/a", "/s/late.py", 0, 1, "");
    EXPECT_EQ(events.failed(), "");
  }
  // The comparison is on text, so the order of keys and the number format count too: seconds given
  // as 0 must come out as 0.0.
  const std::vector<std::string> expected = {
      R"({"event":"run-started","time":T,"root":"/p","containers":["/p/a","/p"],"scripts":3})",
      R"({"event":"script-started","time":T,"container":"/p/a","script":"/s/qc.py"})",
      R"({"event":"script-started","time":T,"container":"/p/a","script":"/s/\u0001.py","log":"/l/qc.log"})",
      R"({"event":"script-skipped","time":T,"container":"/p","script":"/s/sum.py"})",
      R"({"event":"script-ended","time":T,"container":"/p/a","script":"/s/qc.py","exit_status":0,"failed":false,"seconds":1.5})",
      R"({"event":"script-ended","time":T,"container":"/p/a","script":"/s/qc.py","exit_status":2,"failed":true,"seconds":0.25,"log":"/l/qc.log"})",
      R"({"event":"script-ended","time":T,"container":"/p/a","script":"/s/missing.py","exit_status":null,"failed":true,"seconds":0.0})",
      R"({"event":"run-ended","time":T,"status":"interrupted","ran":3,"failed":2,"skipped":1,"up_to_date":4,"seconds":2.5})",
  };
  EXPECT_EQ(lines_without_times(dorv::test::read_text(path)), expected);
}

TEST(RunEvent, EveryKindReadsBackAsItWasWritten) {
  // Between them the entries cover a log that is set and one that is empty, and an exit status
  // that is present and one that is absent.
  const std::vector<RunEvent> events = {
      {"2026-01-31T12:00:00.000Z", RunStarted{"/p", {"/p/a", "/p"}, 3}},
      {"2026-01-31T12:00:00.001Z", ScriptStarted{"/p/a", "/s/qc.py", "/l/qc.log"}},
      {"2026-01-31T12:00:00.002Z", ScriptSkipped{"/p", "/s/sum.py"}},
      {"2026-01-31T12:00:00.003Z", ScriptEnded{"/p/a", "/s/qc.py", 2, true, 0.25, ""}},
      {"2026-01-31T12:00:00.004Z", ScriptEnded{"/p/a", "/s/gone.py", std::nullopt, true, 0, "/l/gone.log"}},
      {"2026-01-31T12:00:00.005Z", RunEnded{RunEnding::failed, 3, 1, 1, 4, 2.5}},
  };
  for (const RunEvent& event : events) {
    const Json line = event.to_json();
    // Goes through the dumped text and the parser instead of handing over the Json value, as a
    // reader of the stream would.
    const auto read = RunEvent::from_json(core::parse_json(line.dump(), "line"));
    ASSERT_TRUE(read) << line.dump();
    EXPECT_EQ(read->name(), line["event"].get<std::string>());
    // Run-level events have no "container" key, so the default "" is what container() must return
    // for them.
    EXPECT_EQ(read->container(), line.value("container", ""));
    // The same line again: every field came back.
    EXPECT_EQ(read->to_json().dump(), line.dump());
  }
}

TEST(RunEvent, WhatIsNoKnownEventReadsAsNoneAndMissingFieldsAsEmpty) {
  // In turn: a list, a bare text, a map without an event, an unknown event name, and a name that
  // is not a text.
  for (const char* text : {R"([1])", R"("run-started")", R"({})", R"({"event": "run-paused"})", R"({"event": 3})"}) {
    EXPECT_FALSE(RunEvent::from_json(core::parse_json(text, "line"))) << text;
  }
  // Wrong types are dropped field by field without refusing the event: the number 7 becomes an
  // empty container and the text "2" no exit status, while "failed" keeps its value and the
  // unknown key is ignored.
  const auto ended = RunEvent::from_json(core::parse_json(
      R"({"event": "script-ended", "container": 7, "exit_status": "2", "failed": true, "extra": 1})", "line"));
  ASSERT_TRUE(ended);
  const auto& body = std::get<ScriptEnded>(ended->body);
  EXPECT_EQ(body.container, "");
  EXPECT_FALSE(body.exit_status);
  EXPECT_TRUE(body.failed);
  EXPECT_EQ(ended->time, "");
  // A negative count must become 0; converted straight to an unsigned type it would turn into a
  // huge number.
  const auto run_ended = RunEvent::from_json(core::parse_json(R"({"event": "run-ended", "ran": -1})", "line"));
  ASSERT_TRUE(run_ended);
  EXPECT_EQ(std::get<RunEnded>(run_ended->body).ran, 0u);
}

TEST(RunEvent, NameTablesGiveEachMemberOneName) {
  EXPECT_EQ(name_of(LaunchStatus::up_to_date), "up to date");
  // Looks each name up again. If two members shared a name, the lookup could return only one of
  // them and the other's check would fail.
  for (const auto& entry : launch_status_names) {
    EXPECT_EQ(member_named(launch_status_names, entry.name), entry.member) << entry.name;
  }
  for (const auto& entry : run_ending_names) {
    EXPECT_EQ(member_named(run_ending_names, entry.name), entry.member) << entry.name;
  }
  // Names match exactly: the table spells this one with spaces, so the hyphenated form finds
  // nothing.
  EXPECT_FALSE(member_named(launch_status_names, "up-to-date"));
}

}  // namespace
}  // namespace dorv::analysis
