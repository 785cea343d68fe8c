// The progress line: counts from script events, cleared at the end, and
// never shown on a captured stream.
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

}  // namespace
}  // namespace dorv::cli
