#include "core/json.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/errors.hpp"
#include "core/file_read.hpp"
#include "core/json_error.hpp"

namespace dorv::core {

namespace {

// Byte offset of the first bracket that opens a level deeper than
// max_json_depth, or npos. Only brackets outside strings count; in valid JSON
// a quote inside a string is always escaped.
std::size_t too_deep_at(const std::string& text) {
  int depth = 0;
  bool in_string = false;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > max_json_depth) return i;
        break;
      case ']':
      case '}': --depth; break;
      default: break;
    }
  }
  return std::string::npos;
}

// "line L, column C" of a byte offset, counted as the reader counts them.
std::string line_and_column(const std::string& text, std::size_t offset) {
  const auto [line, column] = json_line_and_column(text, offset);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string dump_project_json(const Json& value) { return value.dump(4, ' ', /*ensure_ascii=*/true); }

Json parse_json(const std::string& text, const std::string& source) {
  // Refused before parsing: deeper values would overflow the stack of the
  // recursive copies and writers that handle them later.
  if (const std::size_t at = too_deep_at(text); at != std::string::npos) {
    const std::string reason = "nesting deeper than " + std::to_string(max_json_depth) + " levels";
    const auto [line, column] = json_line_and_column(text, at);
    throw JsonParseError(Json::parse_error::create(101, at + 1,
                                                   reason + " at " + line_and_column(text, at) + " of " + source,
                                                   static_cast<const Json*>(nullptr)),
                         source, line, column, json_problem(reason, text));
  }
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The reader's text is "[name] parse error at line L, column C: reason"; the
    // re-created error states the byte itself, so keep the reason and the
    // line and column once.
    const std::string message = e.what();
    std::string where, reason = message;
    const std::string at = "parse error at ";
    if (auto start = message.find(at); start != std::string::npos) {
      start += at.size();
      if (auto colon = message.find(": ", start); colon != std::string::npos) {
        where = message.substr(start, colon - start);
        reason = message.substr(colon + 2);
      }
    }
    if (!where.empty()) reason += " at " + where;
    const auto [line, column] = json_line_and_column(text, e.byte > 0 ? e.byte - 1 : 0);
    throw JsonParseError(
        Json::parse_error::create(e.id, e.byte, reason + " of " + source, static_cast<const Json*>(nullptr)), source,
        line, column, json_problem(e.what(), text));
  }
}

namespace {

#ifndef _WIN32
// `name` opened relative to `folder_fd` (AT_FDCWD: a path), errors naming
// `path`; `info` gets the file's status when not null.
bool read_at_within_limit(int folder_fd, const char* name, const std::filesystem::path& path, std::string& content,
                          struct stat* info_out) {
  const auto failed = [&](int error) { return OsError(error ? error : EIO, "Could not read " + path.string()); };
  // Plain system calls: loading a project reads tens of thousands of small
  // files, where stream set-up costs more than the reading. Opened without
  // blocking, so a pipe waiting for a writer is refused instead of waited on.
  const int fd = ::openat(folder_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw failed(errno ? errno : ENOENT);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw failed(errno);
  if (info_out) *info_out = info;
  // A device or pipe may never end; a huge file is no project file.
  if (!S_ISREG(info.st_mode)) throw DorvError("Not a regular file: " + path.string());
  if (static_cast<std::uintmax_t>(info.st_size) > max_project_file_size) return false;
  // One byte more than the size, so a file that grew since is read on to its end.
  content.assign(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      if (content.size() > max_project_file_size) return false;
      content.resize(content.size() * 2);
    }
    const std::size_t wanted = content.size() - used;
    const ssize_t count = ::read(fd, content.data() + used, wanted);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw failed(errno);
    }
    used += static_cast<std::size_t>(count);
    // A regular file reads short only at its end: no second call to learn it.
    if (count == 0 || static_cast<std::size_t>(count) < wanted) break;
  }
  content.resize(used);
  return true;
}
#endif

// The whole of a regular file in `content`; false when it is larger than
// max_project_file_size.
bool read_within_limit(const std::filesystem::path& path, std::string& content) {
#ifdef _WIN32
  const auto failed = [&](int error) { return OsError(error ? error : EIO, "Could not read " + path.string()); };
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) throw DorvError("Not a regular file: " + path.string());
  if (std::filesystem::file_size(path, error) > max_project_file_size) return false;
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) throw failed(errno ? errno : ENOENT);
  std::setvbuf(file, nullptr, _IONBF, 0);  // reads go straight into `buffer`
  content.clear();
  char buffer[16384];
  std::size_t count;
  do {  // a short count means end of file or an error
    count = std::fread(buffer, 1, sizeof buffer, file);
    content.append(buffer, count);
  } while (count == sizeof buffer);
  const bool broken = std::ferror(file) != 0;
  std::fclose(file);
  if (broken) throw failed(EIO);
  return true;
#else
  return read_at_within_limit(AT_FDCWD, path.c_str(), path, content, nullptr);
#endif
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
  std::string content;
  if (!read_within_limit(path, content)) {
    throw DorvError("The file " + path.string() + " is larger than " + std::to_string(max_project_file_size >> 20) +
                    " MiB");
  }
  return content;
}

std::optional<std::string> read_file_unless_too_large(const std::filesystem::path& path) {
  std::string content;
  if (!read_within_limit(path, content)) return std::nullopt;
  return content;
}

#ifndef _WIN32
std::optional<std::string> read_file_at(int folder_fd, const std::string& name, const std::filesystem::path& path,
                                        bool large_is_nothing, std::int64_t* modified_ns) {
  std::string content;
  struct stat info {};
  const bool within = read_at_within_limit(folder_fd, name.c_str(), path, content, &info);
  if (modified_ns) {
#ifdef __APPLE__
    *modified_ns = std::int64_t(info.st_mtimespec.tv_sec) * 1000000000 + info.st_mtimespec.tv_nsec;
#else
    *modified_ns = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
  }
  if (within) return content;
  if (large_is_nothing) return std::nullopt;
  throw DorvError("The file " + path.string() + " is larger than " + std::to_string(max_project_file_size >> 20) +
                  " MiB");
}
#endif

Json read_json_file(const std::filesystem::path& path) { return parse_json(read_file(path), path.string()); }

std::string shortest_double(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  // Python writes integral doubles with a trailing ".0".
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace dorv::core
