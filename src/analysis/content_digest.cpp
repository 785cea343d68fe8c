/*
 * Reduces a file's content to one 64-bit number and turns that number into text and back. Small
 * files are hashed whole, larger ones by size and spaced blocks, so digests of a large file
 * compare only when taken with the same limits.
 */
#include "analysis/content_digest.hpp"

#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/paths.hpp"

namespace dorv::analysis {

DigestLimits digest_limits_from_environment() {
  DigestLimits limits;
  if (const char* text = std::getenv("DORV_HASH_LIMIT_MB"); text && *text) {
    char* end = nullptr;
    const unsigned long long mib = std::strtoull(text, &end, 10);
    // The whole text must parse, and staying under 2^40 keeps the shift to bytes from overflowing:
    // "8" gives 8388608, while "8MB" leaves the default.
    if (end && *end == 0 && mib < (1ull << 40)) limits.whole_up_to = mib << 20;
  }
  return limits;
}

namespace {

// A hash that comes out as 0 becomes 1, because 0 is reserved for unknown_digest.
std::uint64_t nonzero(std::uint64_t digest) { return digest == unknown_digest ? 1 : digest; }

}  // namespace

std::uint64_t file_digest(const std::string& path, const DigestLimits& limits) {
  std::ifstream in(core::path_from_utf8(path), std::ios::binary);
  if (!in) return missing_digest;
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (end < 0) return missing_digest;
  const auto size = static_cast<std::uint64_t>(end);
  in.seekg(0, std::ios::beg);
  XXH3_state_t* state = XXH3_createState();
  if (!state) return missing_digest;
  XXH3_64bits_reset(state);
  std::vector<char> buffer(1 << 16);
  // Sampling needs at least two blocks, since the spacing below divides by blocks - 1.
  if (size <= limits.whole_up_to || limits.blocks < 2 || limits.block == 0) {
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      XXH3_64bits_update(state, buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
  } else {
    // The size first, so a sampled digest never equals a whole one by chance of layout.
    const char marker[] = "sampled";
    XXH3_64bits_update(state, marker, sizeof marker);
    XXH3_64bits_update(state, &size, sizeof size);
    buffer.resize(limits.block);
    const std::uint64_t last = size - limits.block;
    for (int i = 0; i < limits.blocks; ++i) {
      // Dividing first keeps the product within the file but drops a remainder: at 100 MiB with
      // the defaults, i = 31 would give 104792059, so the final block seeks to last, 104792064,
      // instead.
      const std::uint64_t offset = last / static_cast<std::uint64_t>(limits.blocks - 1) * static_cast<std::uint64_t>(i);
      // A short read, as when the file shrinks meanwhile, sets failbit, which would make the next
      // seek fail.
      in.clear();
      in.seekg(static_cast<std::streamoff>(i == limits.blocks - 1 ? last : offset));
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      XXH3_64bits_update(state, buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
  }
  const std::uint64_t digest = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return nonzero(digest);
}

std::string digest_text(std::uint64_t digest) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

std::uint64_t digest_from_text(const std::string& text) {
  if (text.size() != 16) return unknown_digest;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit;
    // Only lowercase letters pass, matching what digest_text writes.
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return unknown_digest;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace dorv::analysis
