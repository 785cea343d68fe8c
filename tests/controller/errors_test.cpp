// What a desktop slot sees: every refusal of the controller, its path
// conversions, file reads and JSON texts is caught as core::Error, with the
// kind it shows and the message unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controller/dorv_error.hpp"
#include "controller/json_file.hpp"
#include "controller/parser/container.hpp"
#include "controller/paths.hpp"
#include "controller/values/json_error.hpp"
#include "core/errors.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

class Errors : public testing::TempProject {};

TEST_F(Errors, EachFamilyIsCaughtAsCoreErrorWithItsKind) {
  container("p");
  write("bad.json", "[1,");
  struct Case {
    const char* kind;
    std::function<void()> raise;
    std::string message_start;
  } cases[] = {
      {"DorvError", [] { throw DorvError("Path is not a resource."); }, "Path is not a resource."},
      {"RuntimeError", [] { convert_path_to_type("a", PathType::absolute, "", "/r", core::Os::posix); },
       "Can not convert path, parent requried."},
      {"RuntimeError", [] { absolute_file_path("root:/a", "/p", "", core::Os::posix); },
       "Path calculation requires root path."},
      {"JSONError", [this] { parse_json_file(at("bad.json"), true); }, "[" + at("bad.json") + "] "},
      {"OSError", [this] { parse_json_file(at("missing.json"), true); }, "[" + at("missing.json") + "] "},
      {"IndexError", [this] { Container(at("p")).descendant_from_path({3}); }, "list index out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_start);
    try {
      c.raise();
      ADD_FAILURE() << "no error";
    } catch (const core::Error& e) {
      EXPECT_STREQ(e.kind(), c.kind);
      EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace dorv::controller
