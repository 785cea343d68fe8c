// Which ids add_asset accepts as the folder of a new Asset, on each platform.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "project_fixture.hpp"
#include "store/asset_id.hpp"

namespace dorv::store {
namespace {

using core::Os;
using testing::message_of;

// The platform is part of the data and is passed to the check, so the Windows rules are tested on
// a POSIX machine and the other way round.
struct IdCase {
  Os os;
  std::string id;
  // Just the reason, without the "Invalid Asset id" prefix and the final full stop, which the test
  // adds.
  std::string rule;  // "" when the id is accepted
};

std::string os_name(Os os) { return os == Os::windows ? "windows" : "posix"; }

TEST(AssetIdTest, EveryComponentMustBeAPlainFolderName) {
  // The length is given because a constructor taking only the literal would stop at the NUL and
  // yield "a".
  const std::string nul("a\0b", 3);
  // Several ids appear for both platforms with different results: "x." is a plain name on POSIX
  // only. On Windows "C:x" counts as a drive path, but "ab:stream" fails for its colon, having two
  // letters before it. Device names match without regard to case or extension, yet "console"
  // passes as a longer name. "_NOTES" is reserved there although "_notes" is spelled differently.
  const std::vector<IdCase> cases = {
      {Os::posix, "fit", ""},
      {Os::posix, "sub/x", ""},
      {Os::posix, "a b.csv", ""},
      {Os::posix, "x.", ""},
      {Os::posix, "a\\b", ""},  // one plain name on POSIX
      {Os::posix, "c:d", ""},
      {Os::posix, "_note", ""},
      {Os::posix, "", "a folder name must not be empty"},
      {Os::posix, "a//b", "a folder name must not be empty"},
      {Os::posix, "x/", "a folder name must not be empty"},
      {Os::posix, "/tmp/x", "it must be a path below the root Container, not an absolute path"},
      {Os::posix, "..", "a folder name must not be \".\" or \"..\""},
      {Os::posix, "../x", "a folder name must not be \".\" or \"..\""},
      {Os::posix, "sub/../../x", "a folder name must not be \".\" or \"..\""},
      {Os::posix, "./x", "a folder name must not be \".\" or \"..\""},
      {Os::posix, ".hidden", "a folder name must not begin with \".\": such folders are never loaded"},
      {Os::posix, "sub/.x", "a folder name must not begin with \".\": such folders are never loaded"},
      {Os::posix, "_notes", "\"_notes\" is reserved for the project's own files"},
      {Os::posix, "sub/_notes", "\"_notes\" is reserved for the project's own files"},
      {Os::posix, "_asset.json", "\"_asset.json\" is reserved for the project's own files"},
      {Os::posix, "_container.json", "\"_container.json\" is reserved for the project's own files"},
      {Os::posix, "_scripts.json", "\"_scripts.json\" is reserved for the project's own files"},
      {Os::posix, nul, "a folder name must not contain a NUL character"},
      {Os::windows, "sub\\x", ""},
      {Os::windows, "sub/x", ""},
      {Os::windows, "..\\x", "a folder name must not be \".\" or \"..\""},
      {Os::windows, "a\\\\b", "a folder name must not be empty"},
      {Os::windows, "C:\\x", "it must be a path below the root Container, not an absolute path"},
      {Os::windows, "C:x", "it must be a path below the root Container, not an absolute path"},
      {Os::windows, "\\x", "it must be a path below the root Container, not an absolute path"},
      {Os::windows, "\\\\server\\share\\x", "it must be a path below the root Container, not an absolute path"},
      {Os::windows, "ab:stream",
       "a folder name must not contain any of < > : \" | ? * or control characters on Windows"},
      {Os::windows, "a?b", "a folder name must not contain any of < > : \" | ? * or control characters on Windows"},
      {Os::windows, "a\tb", "a folder name must not contain any of < > : \" | ? * or control characters on Windows"},
      {Os::windows, "x.", "a folder name must not end with \".\" or a blank on Windows"},
      {Os::windows, "sub/x ", "a folder name must not end with \".\" or a blank on Windows"},
      {Os::windows, "con", "\"con\" is a device name on Windows"},
      {Os::windows, "sub/LPT1.txt", "\"LPT1.txt\" is a device name on Windows"},
      {Os::windows, "console", ""},
      {Os::windows, "_NOTES", "\"_NOTES\" is reserved for the project's own files"},
  };
  for (const IdCase& c : cases) {
    // Names platform and id in every failure below, since all entries share the same two
    // assertions.
    SCOPED_TRACE(os_name(c.os) + " " + c.id);
    // An accepted id throws nothing and gives an empty message, which the first branch relies on.
    const std::string message = message_of([&] { check_asset_id(c.id, c.os); });
    if (c.rule.empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_EQ(message, "Invalid Asset id " + quoted_id(c.id) + ": " + c.rule + ".");
      // message_of yields only the text, so a second call checks the exception's type.
      EXPECT_THROW(check_asset_id(c.id, c.os), core::ValueError);
    }
  }
}

TEST(AssetIdTest, QuotedIdsShowControlCharacters) {
  // Control characters come out as \x and two hex digits, so a NUL cannot cut the message short.
  // In the next case quotes get a backslash and the newline becomes \x0a, which keeps the message
  // on one line.
  EXPECT_EQ(quoted_id(std::string("a\0b", 3)), "\"a\\x00b\"");
  EXPECT_EQ(quoted_id("say \"x\"\n"), "\"say \\\"x\\\"\\x0a\"");
}

TEST(AssetIdTest, TheFolderStaysBelowTheRoot) {
  EXPECT_EQ(asset_folder("/p/r", "sub/x", Os::posix), "/p/r/sub/x");
  // A root that already ends in a separator does not get a second one.
  EXPECT_EQ(asset_folder("/p/r/", "x", Os::posix), "/p/r/x");
  // On Windows the slash inside the id becomes a backslash too, so the result uses one kind of
  // separator throughout.
  EXPECT_EQ(asset_folder("C:\\p\\r", "sub/x", Os::windows), "C:\\p\\r\\sub\\x");
  // asset_folder refuses a bad id itself, so a caller that did not check first still gets no path
  // outside the root.
  EXPECT_THROW(asset_folder("/p/r", "../x", Os::posix), core::ValueError);
  EXPECT_THROW(asset_folder("/p/r", "/x", Os::posix), core::ValueError);
}

}  // namespace
}  // namespace dorv::store
