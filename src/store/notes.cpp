/*
 * Turns the regular files lying directly in a folder into JSON maps of title, time text and
 * content. read_notes drives the work: it reads a file's bytes, has decode_note_text check and
 * normalise them, and has note_time_text format the file's time. No state is kept between calls.
 * Bytes that are not valid UTF-8 give a note with null content instead of an error.
 */
#include "store/notes.hpp"

#include <cstdio>
#include <ctime>

namespace dorv::store {
namespace fs = std::filesystem;
using core::Json;

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    // The lead byte sets the length and may narrow the range of the second byte. E0 80 80 fails
    // because 80 is below A0 (overlong), and ED A0 80 fails because A0 is above 9F (a surrogate).
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c == 0xE0) length = 3, low = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) length = 3;
    else if (c == 0xED) length = 3, high = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) length = 3;
    else if (c == 0xF0) length = 4, low = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) length = 4;
    else if (c == 0xF4) length = 4, high = 0x8F;
    else return false;
    // Must come before the range checks, which read s[i + 1] and beyond.
    if (i + length > n) return false;
    if (s[i + 1] < low || s[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::chrono::system_clock::time_point to_system_time(fs::file_time_type time) {
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(time));
}

}  // namespace

std::optional<std::string> decode_note_text(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  if (bytes.find('\r') == std::string_view::npos) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A CR swallows one LF after it, so "a\r\r\nb" becomes "a\n\nb".
    if (bytes[i] == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

std::string note_time_text(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  auto micros = round<microseconds>(time.time_since_epoch());
  // Rounding down keeps the fraction from going negative before 1970: -0.25 s splits into -1 s and
  // 750000 microseconds.
  auto seconds = floor<std::chrono::seconds>(micros);
  auto fraction = (micros - seconds).count();
  std::time_t t = static_cast<std::time_t>(seconds.count());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char buffer[48];
  std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  std::string text(buffer, length);
  if (fraction != 0) {
    char digits[24];
    std::snprintf(digits, sizeof digits, ".%06lld", static_cast<long long>(fraction));
    text += digits;
  }
  return text;
}

Json read_notes(const fs::path& notes_folder) {
  Json notes = Json::array();
  for (const fs::directory_entry& entry : fs::directory_iterator(notes_folder)) {
    std::error_code error;
    if (!entry.is_regular_file(error)) continue;
    std::string bytes = core::read_file(entry.path());
    std::optional<std::string> text = decode_note_text(bytes);
    Json note = Json::object();
    note["title"] = entry.path().stem().string();
    // "created" holds the last write time.
    note["created"] = note_time_text(to_system_time(entry.last_write_time()));
    note["content"] = text ? Json(std::move(*text)) : Json(nullptr);
    notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace dorv::store
