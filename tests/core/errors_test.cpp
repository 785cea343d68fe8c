// Every error our code raises is caught as core::Error with its kind and its
// message unchanged, and is still caught as the standard (or JSON library)
// type it was before.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/regex.hpp"

namespace dorv::core {
namespace {

// The fields stay empty when nothing suitable was caught, so the caller's comparison of `kind`
// then fails.
struct Caught {
  std::string kind;
  std::string message;
  std::string report_name;
};

// Runs `raise` and copies what the error says into strings that outlive the handler. The `Error`
// handler has to come first: these errors are standard exceptions too, and the second handler
// would otherwise take them and report a failure.
Caught catch_as_error(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const Error& e) {
    Caught caught{e.kind(), e.what(), ""};
    // The same object seen as a std::exception: the failure report's name agrees.
    if (const auto* standard = dynamic_cast<const std::exception*>(&e)) caught.report_name = error_name(*standard);
    return caught;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a core::Error: " << e.what();
  }
  // Reached after the failure above, or when `raise` returned without throwing.
  return {};
}

TEST(Errors, EveryFamilyIsCaughtAsErrorWithItsKind) {
  // A `KeyError` with one argument uses the key as its message; a second argument replaces that
  // text. The last three cases go through real calls, whose wording comes partly from the system
  // or a library, so their messages are left open.
  struct Case {
    const char* kind;
    std::function<void()> raise;
    const char* message;  // empty: only checked to be non-empty
  } cases[] = {
      {"KeyError", [] { throw KeyError("name"); }, "name"},
      {"KeyError", [] { throw KeyError("name", "no name in /p"); }, "no name in /p"},
      {"IndexError", [] { throw IndexError("list index out of range"); }, "list index out of range"},
      {"TypeError", [] { throw TypeError("not a map"); }, "not a map"},
      {"ValueError", [] { throw ValueError("bad value"); }, "bad value"},
      {"DorvError", [] { throw DorvError("refused"); }, "refused"},
      {"OSError", [] { read_file("/nonexistent-dorv-folder/x.json"); }, ""},
      {"JSONDecodeError", [] { parse_json("{\"a\": }", "/p/_container.json"); }, ""},
      {"RegexError", [] { Regex("(unclosed"); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const Caught caught = catch_as_error(c.raise);
    EXPECT_EQ(caught.kind, c.kind);
    EXPECT_EQ(caught.report_name, c.kind);
    // Looks at the first character, which is the terminating NUL when the message is empty.
    if (*c.message) EXPECT_EQ(caught.message, c.message);
    else EXPECT_FALSE(caught.message.empty());
  }
}

// `EXPECT_THROW` also accepts derived classes, so these lines prove that a handler for the
// standard type still works, not that the thrown type is exactly that one.
TEST(Errors, KeepTheirStandardAndLibraryTypes) {
  EXPECT_THROW(throw KeyError("k"), std::out_of_range);
  EXPECT_THROW(throw IndexError("i"), std::out_of_range);
  EXPECT_THROW(throw TypeError("t"), std::invalid_argument);
  EXPECT_THROW(throw ValueError("v"), std::invalid_argument);
  EXPECT_THROW(throw DorvError("d"), std::runtime_error);
  EXPECT_THROW(read_file("/nonexistent-dorv-folder/x.json"), std::system_error);
  EXPECT_THROW(parse_json("[", "/p/x.json"), Json::parse_error);
  try {
    read_file("/nonexistent-dorv-folder/x.json");
    FAIL();
  } catch (const std::system_error& e) {
    // The error number is compared because the system's own wording can differ between platforms.
    EXPECT_EQ(e.code().value(), ENOENT);
    // `rfind` with position 0 finds a match just at the start, so this tests the prefix and leaves
    // the system's text after it open.
    EXPECT_EQ(std::string(e.what()).rfind("Could not read /nonexistent-dorv-folder/x.json", 0), 0u) << e.what();
  }
}

TEST(Errors, LibraryErrorsNotRaisedByUsKeepTheirReportNames) {
  // `std::system_error` is itself a `std::runtime_error`, yet it must be named more precisely than
  // the plain one, which is reported as "Exception".
  EXPECT_EQ(error_name(std::system_error(EACCES, std::generic_category(), "x")), "OSError");
  EXPECT_EQ(error_name(std::invalid_argument("x")), "ValueError");
  EXPECT_EQ(error_name(std::runtime_error("x")), "Exception");
  try {
    // Calls the library directly, not through `parse_json`, to get its own error type.
    [[maybe_unused]] const Json value = Json::parse("[");
    ADD_FAILURE();
  } catch (const Json::exception& e) {
    EXPECT_EQ(error_name(e), "JSONDecodeError");
  }
}

}  // namespace
}  // namespace dorv::core
