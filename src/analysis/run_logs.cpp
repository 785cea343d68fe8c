#include "analysis/run_logs.hpp"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <tuple>

#include "analysis/file_snapshot.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), without the
// time zone functions that differ between platforms.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool digits(const std::string& text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

struct Stamp {
  int year, month, day, hour, minute, second;
};

// "YYYY-MM-DDTHH?MM?SS" at the start of `text`, `sep` between the time's fields.
bool read_stamp(const std::string& text, char sep, Stamp& s) {
  return text.size() >= 19 && digits(text, 0, 4, s.year) && text[4] == '-' && digits(text, 5, 2, s.month) &&
         text[7] == '-' && digits(text, 8, 2, s.day) && text[10] == 'T' && digits(text, 11, 2, s.hour) &&
         text[13] == sep && digits(text, 14, 2, s.minute) && text[16] == sep && digits(text, 17, 2, s.second) &&
         s.month >= 1 && s.month <= 12 && s.day >= 1 && s.day <= 31;
}

std::int64_t utc_millis(const Stamp& s, int millis) {
  const std::int64_t days = days_from_civil(s.year, static_cast<unsigned>(s.month), static_cast<unsigned>(s.day));
  return ((days * 24 + s.hour) * 60 + s.minute) * 60000 + std::int64_t(s.second) * 1000 + millis;
}

// A recorded time, "2026-01-31T12:00:00.000Z", in milliseconds since the epoch.
std::optional<std::int64_t> recorded_millis(const std::string& text) {
  Stamp s{};
  int millis = 0;
  if (!read_stamp(text, ':', s)) return std::nullopt;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    if (!digits(text, at + 1, 3, millis)) return std::nullopt;
    at += 4;
  }
  if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
  return utc_millis(s, millis);
}

// What a folder's name says: its time and its counter.
struct NameTime {
  std::optional<std::int64_t> millis;
  long counter = 1;
};

NameTime name_time(const std::string& name) {
  NameTime result;
  Stamp s{};
  if (!read_stamp(name, '-', s)) return result;
  std::size_t at = 19;
  const bool utc = at < name.size() && name[at] == 'Z';
  if (utc) ++at;
  if (at < name.size()) {
    if (name[at] != '-' || at + 1 == name.size() || name.size() - at > 10) return result;
    int counter = 0;
    if (!digits(name, at + 1, name.size() - at - 1, counter)) return result;
    result.counter = counter;
  }
  if (utc) {
    result.millis = utc_millis(s, 0);
  } else {
    // Named by the local time of the machine that ran it: read in this one's.
    std::tm parts{};
    parts.tm_year = s.year - 1900;
    parts.tm_mon = s.month - 1;
    parts.tm_mday = s.day;
    parts.tm_hour = s.hour;
    parts.tm_min = s.minute;
    parts.tm_sec = s.second;
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds != std::time_t(-1)) result.millis = std::int64_t(seconds) * 1000;
  }
  return result;
}

// The start the run's list records. Our writer puts it near the top, a key
// of the outer object ("\n    \"start\": ..."), so a list of 100,000 scripts
// is not read whole for it.
std::optional<std::int64_t> recorded_start(const fs::path& list) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(list, error))) return std::nullopt;
  std::ifstream in(list, std::ios::binary);
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  const std::string key = "\n    \"start\": \"";
  const auto at = head.find(key);
  if (at == std::string::npos) return std::nullopt;
  const auto begin = at + key.size();
  const auto end = head.find('"', begin);
  if (end == std::string::npos) return std::nullopt;
  return recorded_millis(head.substr(begin, end - begin));
}

}  // namespace

std::string log_folder_name(std::chrono::system_clock::time_point time, int collision) {
  // No colons: a valid folder name everywhere.
  std::string name = core::utc_time_text(time, "%Y-%m-%dT%H-%M-%SZ");
  if (collision > 1) {
    char counter[16];
    std::snprintf(counter, sizeof counter, "-%02d", collision);
    name += counter;
  }
  return name;
}

fs::path new_log_folder(const fs::path& dir, std::chrono::system_clock::time_point time) {
  fs::path folder = dir / log_folder_name(time);
  std::error_code error;
  for (int n = 2; fs::exists(fs::symlink_status(folder, error)); ++n) folder = dir / log_folder_name(time, n);
  return folder;
}

std::optional<fs::path> run_list_in(const fs::path& folder) {
  for (const char* name : {run_list_name, "run.json"}) {
    std::error_code error;
    if (fs::is_regular_file(folder / name, error)) return folder / name;
  }
  return std::nullopt;
}

std::optional<fs::path> last_run_folder(const fs::path& dir) {
  // (time known, time, counter, name): a folder whose time nothing tells sorts first.
  using Key = std::tuple<bool, std::int64_t, long, std::string>;
  std::optional<Key> best;
  std::optional<fs::path> last;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const auto list = run_list_in(it->path());
    if (!list) continue;
    const std::string name = core::utf8_from_path(it->path().filename());
    const NameTime named = name_time(name);
    std::optional<std::int64_t> millis = recorded_start(*list);
    if (!millis) millis = named.millis;
    Key key{millis.has_value(), millis.value_or(0), named.counter, name};
    if (!best || key > *best) {
      best = std::move(key);
      last = it->path();
    }
  }
  return last;
}

}  // namespace dorv::analysis
