#pragma once
// Local date-time texts: the one formatter behind `created` of records, of
// object files the desktop writes and of notes; and UTC texts of whole seconds.
#include <chrono>
#include <string>

namespace dorv::core {

// Between the date and the time: 'T' for records (ISO 8601, what scripts
// have always read), ' ' where people read it (object files the desktop
// writes, notes).
enum class DateTimeSeparator { iso_t, space };

// What happens below the second. Microseconds are written as ".ffffff" only
// when they are not zero.
enum class SubSeconds {
  dropped,           // whole seconds, the rest cut off
  rounded_micros,    // to the nearest microsecond
  truncated_micros,  // cut to the microsecond below
};

// "YYYY-MM-DD{separator}HH:MM:SS[.ffffff]" of `time` in the local time zone.
std::string local_time_text(std::chrono::system_clock::time_point time, DateTimeSeparator separator,
                            SubSeconds sub_seconds);

// `time` in UTC, whole seconds, laid out by strftime's `layout`.
std::string utc_time_text(std::chrono::system_clock::time_point time, const char* layout);

}  // namespace dorv::core
