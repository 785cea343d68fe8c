/*
 * Cuts a clock value to whole seconds and lays it out with strftime, in the local zone or in UTC;
 * the local form can append microseconds, which strftime cannot write.
 */
#include "core/local_time.hpp"

#include <cstdio>
#include <ctime>

namespace dorv::core {

std::string local_time_text(std::chrono::system_clock::time_point time, DateTimeSeparator separator,
                            SubSeconds sub_seconds) {
  using namespace std::chrono;
  // Rounding comes before the split into seconds so that it can carry: 1.9999996 s becomes 2000000
  // micros, giving second 2 and no fraction.
  const microseconds micros = sub_seconds == SubSeconds::rounded_micros ? round<microseconds>(time.time_since_epoch())
                                                                        : floor<microseconds>(time.time_since_epoch());
  // Floor keeps the fraction from going negative before 1970: -0.25 s gives second -1 and fraction
  // 750000.
  const auto whole = floor<seconds>(micros);
  const long long fraction = sub_seconds == SubSeconds::dropped ? 0 : (micros - whole).count();
  const auto t = static_cast<std::time_t>(whole.count());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  const char* layout = separator == DateTimeSeparator::iso_t ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S";
  char buffer[48];
  std::string text(buffer, std::strftime(buffer, sizeof buffer, layout, &local));
  if (fraction != 0) {
    char digits[24];
    std::snprintf(digits, sizeof digits, ".%06lld", fraction);
    text += digits;
  }
  return text;
}

std::string utc_time_text(std::chrono::system_clock::time_point time, const char* layout) {
  const auto t = static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count());
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &t);
#else
  gmtime_r(&t, &parts);
#endif
  char buffer[64];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, layout, &parts));
}

}  // namespace dorv::core
