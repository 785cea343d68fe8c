// UUIDs for names that only need to be unique.
#include <gtest/gtest.h>

#include <set>

#include "format/uuid4.hpp"

namespace dorv::format {
namespace {

TEST(Uuid4Test, VersionVariantAndFreshness) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string id = new_uuid4();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace dorv::format
