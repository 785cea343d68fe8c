#include "core/json.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "core/errors.hpp"
#include "core/json_error.hpp"

namespace dorv::core {

std::string dump_project_json(const Json& value) {
  return value.dump(4, ' ', /*ensure_ascii=*/true);
}

Json parse_json(const std::string& text, const std::string& source) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The reader's text is "[name] parse error at line L, column C: reason"; the
    // re-created error states the byte itself, so keep the reason and the
    // line and column once.
    std::string text = e.what();
    std::string where, reason = text;
    const std::string at = "parse error at ";
    if (auto start = text.find(at); start != std::string::npos) {
      start += at.size();
      if (auto colon = text.find(": ", start); colon != std::string::npos) {
        where = text.substr(start, colon - start);
        reason = text.substr(colon + 2);
      }
    }
    if (!where.empty()) reason += " at " + where;
    throw JsonParseError(
        Json::parse_error::create(e.id, e.byte, reason + " of " + source, static_cast<const Json*>(nullptr)));
  }
}

std::string read_file(const std::filesystem::path& path) {
  // Plain C stdio: loading a project reads tens of thousands of small files,
  // where stream set-up costs more than the reading.
#ifdef _WIN32
  std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (!file) {
    throw OsError(errno ? errno : ENOENT, "Could not read " + path.string());
  }
  std::setvbuf(file, nullptr, _IONBF, 0);  // reads go straight into `buffer`
  std::string content;
  char buffer[16384];
  std::size_t count;
  do {  // a short count means end of file or an error
    count = std::fread(buffer, 1, sizeof buffer, file);
    content.append(buffer, count);
  } while (count == sizeof buffer);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) {
    throw OsError(error ? error : EIO, "Could not read " + path.string());
  }
  return content;
}

Json read_json_file(const std::filesystem::path& path) {
  return parse_json(read_file(path), path.string());
}

std::string shortest_double(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  // Python writes integral doubles with a trailing ".0".
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace dorv::core
