// An Asset's `file` as loaded, and the Windows long-path rule.
#include <gtest/gtest.h>

#include "store/local.hpp"

namespace dorv::store {
namespace {

using core::Os;

TEST(AssetFile, MissingNullOrEmptyIsNull) {
  for (const Json& file : {Json(nullptr), Json("")}) {
    EXPECT_EQ(resolve_asset_file(file, "/p/a", "/p", Os::posix), nullptr);
  }
}

TEST(AssetFile, WindowsLongPathRule) {
  const std::string folder = "C:\\" + std::string(200, 'f');
  auto resolved_length = [&](std::size_t length) {
    // folder + "\" + name of the length that makes the whole path `length` long
    const std::string name(length - folder.size() - 1, 'n');
    return resolve_asset_file(name, folder, "C:\\", Os::windows).get<std::string>();
  };
  EXPECT_EQ(resolved_length(255).size(), 255u);
  EXPECT_EQ(resolved_length(256), "\\\\?\\" + folder + "\\" + std::string(256 - folder.size() - 1, 'n'));
  const std::string prefixed = "\\\\?\\" + folder + "\\" + std::string(100, 'n');
  EXPECT_EQ(resolve_asset_file(prefixed, folder, "C:\\", Os::windows), prefixed);
  // Other platforms never get the prefix.
  const std::string long_posix = "/" + std::string(300, 'p');
  EXPECT_EQ(resolve_asset_file(long_posix, "/", "/", Os::posix), long_posix);
}

}  // namespace
}  // namespace dorv::store
