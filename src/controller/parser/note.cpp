#include "controller/parser/note.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <system_error>

#include "controller/paths.hpp"
#include "core/errors.hpp"

namespace dorv::controller {

namespace {

std::chrono::system_clock::time_point status_change_time(const std::string& path) {
  using namespace std::chrono;
#ifdef _WIN32
  struct _stat64 st {};
  if (_stat64(path.c_str(), &st) != 0) throw core::OsError(errno, path);
  return system_clock::from_time_t(st.st_ctime);
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw core::OsError(errno, path);
#ifdef __APPLE__
  const auto& changed = st.st_ctimespec;
#else
  const auto& changed = st.st_ctim;
#endif
  return system_clock::time_point(duration_cast<system_clock::duration>(seconds(changed.tv_sec) +
                                                                         nanoseconds(changed.tv_nsec)));
#endif
}

}  // namespace

Note::Note(std::string path) : id_(std::move(path)), title_(file_name(id_)), created_(status_change_time(id_)) {}

std::string Note::created_text() const {
  using namespace std::chrono;
  const std::time_t seconds_since = system_clock::to_time_t(created_);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds_since);
#else
  localtime_r(&seconds_since, &local);
#endif
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  std::string text = buffer;
  auto micros = duration_cast<microseconds>(created_.time_since_epoch()).count() % 1000000;
  if (micros < 0) micros += 1000000;
  if (micros != 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros));
    text += fraction;
  }
  return text;
}

std::string Note::content() const { return core::read_file(id_); }

core::Json Note::asdict() const {
  return core::Json{{"title", title_}, {"created", created_text()}, {"content", content()}};
}

}  // namespace dorv::controller
