// The generated version header agrees with itself: the text is exactly its
// three numbers, so code may use either.
#include <gtest/gtest.h>

#include <string>

#include "core/version.hpp"

namespace dorv::core {
namespace {

TEST(Version, TextIsTheThreeNumbers) {
  const std::string expected =
      std::to_string(version_major) + "." + std::to_string(version_minor) + "." + std::to_string(version_patch);
  EXPECT_EQ(std::string(version), expected);
}

}  // namespace
}  // namespace dorv::core
