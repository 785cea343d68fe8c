// The one local-time formatter: separators and what happens below the second.
#include <gtest/gtest.h>

#include <ctime>

#include "core/local_time.hpp"

namespace dorv::core {
namespace {

// The expected texts hold in whatever time zone the test runs, because mktime reads the parts as
// local time and the formatter turns the instant back into local time.
TEST(LocalTime, SeparatorsAndSubSeconds) {
  std::tm parts{};
  // tm_year counts from 1900 and tm_mon from zero, so the 2 below is March.
  parts.tm_year = 2021 - 1900;
  parts.tm_mon = 2;
  parts.tm_mday = 4;
  parts.tm_hour = 15;
  parts.tm_min = 6;
  parts.tm_sec = 7;
  // A negative value lets mktime work out whether daylight saving applies.
  parts.tm_isdst = -1;
  const auto whole = std::chrono::system_clock::from_time_t(std::mktime(&parts));
  // This is 999,999.6 microseconds past the second: truncating gives .999999, while rounding gives
  // 1,000,000 and carries into second 08.
  const auto time =
      whole + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(999'999'600));
  struct Case {
    DateTimeSeparator separator;
    SubSeconds sub_seconds;
    const char* text;
  };
  const Case cases[] = {
      {DateTimeSeparator::iso_t, SubSeconds::dropped, "2021-03-04T15:06:07"},
      {DateTimeSeparator::space, SubSeconds::dropped, "2021-03-04 15:06:07"},
      {DateTimeSeparator::space, SubSeconds::truncated_micros, "2021-03-04 15:06:07.999999"},
      {DateTimeSeparator::space, SubSeconds::rounded_micros, "2021-03-04 15:06:08"},
  };
  for (const Case& c : cases) EXPECT_EQ(local_time_text(time, c.separator, c.sub_seconds), c.text) << c.text;
  // A whole second prints no fraction, even when microseconds are asked for.
  EXPECT_EQ(local_time_text(whole, DateTimeSeparator::space, SubSeconds::truncated_micros), "2021-03-04 15:06:07");
}

}  // namespace
}  // namespace dorv::core
