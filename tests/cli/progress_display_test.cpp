// The progress line: counts from script events, cleared at the end, and
// never shown on a captured stream; off a terminal (or with NO_COLOR) a plain
// line once per interval instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/progress_display.hpp"

namespace dorv::cli {
namespace {

// Flushes first so that text still in the stream's buffer is there to read, then reads from the
// start. The character is held as an int, so EOF stays distinct from a byte of value 0xFF.
std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ProgressDisplay, CountsScriptsAndClearsItsLine) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(is_terminal(file));
  {
    // The inner scope ends the display before the file is read, so the clearing sequence has been
    // written by then.
    ProgressDisplay progress(file);
    progress.set_total(3);
    auto events = progress.events();
    events.notify_started();
    events.notify_started();
    events.notify_ended(true);
    // rfind with position 0 is a prefix test and leaves the rest of the line unchecked. Two starts
    // less one end leave 1 running.
    EXPECT_EQ(progress.line().rfind("Scripts 1/3 done, 1 running, 1 failed, ", 0), 0u) << progress.line();
    events.notify_ended(false);
    EXPECT_EQ(progress.line().rfind("Scripts 2/3 done, 0 running, 1 failed, ", 0), 0u);
  }
  const std::string written = contents(file);
  EXPECT_NE(written.find("\r\x1b[KScripts 2/3 done"), std::string::npos);
  EXPECT_EQ(written.substr(written.size() - 4), "\r\x1b[K");  // nothing left on the line
  std::fclose(file);
}

TEST(ProgressDisplay, CountsJobsWithThoseStillPending) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ProgressDisplay progress(file, "Jobs", true);
    progress.set_total(5);
    auto events = progress.events();
    events.notify_started();
    events.notify_started();
    events.notify_ended(false);
    // 5 in total less 1 done and 1 running leaves 3 pending.
    EXPECT_EQ(progress.line().rfind("Jobs 1/5 done, 1 running, 3 pending, 0 failed, ", 0), 0u) << progress.line();
  }
  std::fclose(file);
}

TEST(ProgressDisplay, RedrawnOnlyOnAColourTerminal) {
  const struct {
    bool terminal;
    const char* no_color;
    const char* term;
    ProgressStyle style;
  } cases[] = {
      {true, nullptr, "xterm", ProgressStyle::redrawn},
      {true, nullptr, nullptr, ProgressStyle::redrawn},
      {true, "", "xterm", ProgressStyle::redrawn},  // NO_COLOR counts only when not empty
      {true, "1", "xterm", ProgressStyle::lines},
      {true, nullptr, "dumb", ProgressStyle::lines},
      {false, nullptr, "xterm", ProgressStyle::lines},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_style(c.terminal, c.no_color, c.term), c.style)
        << c.terminal << " " << (c.no_color ? c.no_color : "(unset)") << " " << (c.term ? c.term : "(unset)");
  }
}

TEST(ProgressDisplay, PlainLinesOncePerIntervalWithoutEscapes) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  using std::chrono::seconds;
  {
    // An hour's interval: the display's own ticker never writes during the test.
    ProgressDisplay progress(file, "Jobs", true, ProgressStyle::lines, std::chrono::hours(1));
    const auto start = progress.started();
    progress.set_total(4);
    auto events = progress.events();
    events.notify_started();
    progress.tick_at(start + seconds(3599));  // not yet
    progress.tick_at(start + seconds(3600));
    events.notify_ended(false);
    events.notify_started();
    progress.tick_at(start + seconds(5000));  // within the next interval
    progress.tick_at(start + seconds(7200));
  }
  EXPECT_EQ(contents(file),
            "Jobs 0/4 done, 1 running, 3 pending, 0 failed, 3600.0 s\n"
            "Jobs 1/4 done, 1 running, 2 pending, 0 failed, 7200.0 s\n");
  std::fclose(file);
}

}  // namespace
}  // namespace dorv::cli
