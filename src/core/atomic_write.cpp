#include "core/atomic_write.hpp"

#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

namespace dorv::core {
namespace fs = std::filesystem;

namespace {
std::string random_suffix() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 10; ++i) s += digits[engine() % 36];
  return s;
}
}  // namespace

void write_file_atomic(const fs::path& target, std::string_view content) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  fs::path temp;
  for (int attempt = 0;; ++attempt) {
    temp = folder / ("." + target.filename().string() + "." + random_suffix() + ".tmp");
    if (!fs::exists(temp)) break;
    if (attempt > 100) throw std::runtime_error("Could not create a temporary file in " + folder.string());
  }
  try {
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) {
        throw std::system_error(errno ? errno : EACCES, std::generic_category(),
                                "Could not write " + temp.string());
      }
      out.write(content.data(), static_cast<std::streamsize>(content.size()));
      out.flush();
      if (!out) {
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "Could not write " + temp.string());
      }
    }
    fs::rename(temp, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
}

}  // namespace dorv::core
