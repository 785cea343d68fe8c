// Notes: the created text under both readers' rules, content decoding, reading a notes folder.
#include <gtest/gtest.h>

#include <ctime>

#include "format/notes.hpp"
#include "support/temp_folder.hpp"

namespace dorv::format {
namespace {

namespace fs = std::filesystem;

// Builds the time from local calendar parts, so the expected texts hold in whatever time zone the
// test runs. The tm structure counts years from 1900 and months from zero: March 2021 is stored as
// 121 and 2.
std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // Lets mktime work out whether daylight saving applies; the zero left by the initialiser would
  // claim standard time and could shift the hour.
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// The fraction is either absent or six digits wide, so 5 microseconds read ".000005".
TEST(Notes, CreatedTextShowsMicrosecondsOnlyWhenNotZero) {
  const auto whole = local_time(2021, 3, 4, 15, 6, 7);
  EXPECT_EQ(note_time_text(whole, NoteTime::scripts), "2021-03-04 15:06:07");
  EXPECT_EQ(note_time_text(whole + std::chrono::microseconds(123456), NoteTime::scripts), "2021-03-04 15:06:07.123456");
  EXPECT_EQ(note_time_text(whole + std::chrono::microseconds(5), NoteTime::scripts), "2021-03-04 15:06:07.000005");
  // Below a microsecond rounds to the nearest one.
  EXPECT_EQ(note_time_text(whole + std::chrono::nanoseconds(400), NoteTime::scripts), "2021-03-04 15:06:07");
}

// Line ends of all three kinds become "\n": in "\r\r\n" the first "\r" stands alone and the other
// two bytes form a pair, which makes two line ends. One invalid or cut UTF-8 sequence refuses the
// whole text, with no partial result.
TEST(Notes, TextDecoding) {
  struct Case {
    std::string bytes;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"plain\n", "plain\n"},
      {"a\r\nb\rc\n", "a\nb\nc\n"},
      {"\r\r\n", "\n\n"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"latin \xe9", std::nullopt},
      {"\xc0\xaf", std::nullopt},          // overlong
      {"\xed\xa0\x80", std::nullopt},      // surrogate
      {"\xf4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"cut \xe2\x82", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_note_text(c.bytes), c.text) << c.bytes;
}

// Scripts round below the microsecond, the desktop cuts: the two texts the
// same file has always shown in each.
TEST(Notes, CreatedTextUnderEachReadersRule) {
  // The row of 999,999,600 ns shows the carry: the nearest microsecond is a full second, so
  // scripts show 15:06:08 without a fraction, while cutting leaves .999999 in second 7.
  const auto whole = local_time(2021, 3, 4, 15, 6, 7);
  struct Case {
    std::chrono::nanoseconds after;
    const char* scripts;
    const char* desktop;
  };
  const Case cases[] = {
      {std::chrono::nanoseconds(0), "2021-03-04 15:06:07", "2021-03-04 15:06:07"},
      {std::chrono::nanoseconds(400), "2021-03-04 15:06:07", "2021-03-04 15:06:07"},
      {std::chrono::nanoseconds(600), "2021-03-04 15:06:07.000001", "2021-03-04 15:06:07"},
      {std::chrono::nanoseconds(999'999'600), "2021-03-04 15:06:08", "2021-03-04 15:06:07.999999"},
      {std::chrono::microseconds(250), "2021-03-04 15:06:07.000250", "2021-03-04 15:06:07.000250"},
  };
  for (const Case& c : cases) {
    // The cast is needed where the system clock ticks more coarsely than nanoseconds, because the
    // sum would not convert to its time point by itself.
    const auto time = whole + std::chrono::duration_cast<std::chrono::system_clock::duration>(c.after);
    EXPECT_EQ(note_time_text(time, NoteTime::scripts), c.scripts) << c.after.count();
    EXPECT_EQ(note_time_text(time, NoteTime::desktop), c.desktop) << c.after.count();
  }
}

TEST(Notes, ReadsFilesOnlyWithDecodedContent) {
  test::TempFolder folder;
  folder.write("_notes/a.b.md", "x\r\ny");
  // These bytes are never valid UTF-8, so the note stays in the list with null content.
  folder.write("_notes/binary.dat", "\xff\xfe");
  // A folder is no note, even with a text file's extension; the count of two below depends on
  // that.
  fs::create_directories(folder.path() / "_notes" / "sub.txt");
  const auto modified = local_time(2021, 3, 4, 15, 6, 7) + std::chrono::microseconds(250);
  // The text under "created" comes from the last write time, so the test sets it. The file clock
  // may have another epoch, hence the conversion.
  fs::last_write_time(folder.path() / "_notes" / "a.b.md", std::chrono::file_clock::from_sys(modified));

  const core::Json notes = read_notes(folder.path() / "_notes");
  ASSERT_EQ(notes.size(), 2u);
  // Directory order is unspecified, so notes are told apart by title. Only the last extension is
  // removed: "a.b.md" becomes "a.b".
  for (const core::Json& note : notes) {
    if (note["title"] == "a.b") {
      EXPECT_EQ(note["content"], "x\ny");
      EXPECT_EQ(note["created"], "2021-03-04 15:06:07.000250");
    } else {
      EXPECT_EQ(note["title"], "binary");
      EXPECT_EQ(note["content"], nullptr);
    }
  }
}

// Under both rules a missing file throws a system_error whose message contains the path.
TEST(Notes, TimeOfAMissingNoteNamesIt) {
  test::TempFolder folder;
  const fs::path missing = folder.path() / "_notes" / "gone.txt";
  for (NoteTime rule : {NoteTime::scripts, NoteTime::desktop}) {
    try {
      note_time(missing, rule);
      FAIL();
    } catch (const std::system_error& e) {
      EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace dorv::format
