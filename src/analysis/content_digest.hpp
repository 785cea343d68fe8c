#pragma once
// What a file holds, as a 64-bit digest (XXH3), so that a file whose stamp
// changed but whose bytes did not (a copy, a clone, a restore, a sync) is not
// a change. A file larger than the sampling limit is digested from its size
// and evenly spread blocks, so a first recording of a project of terabytes
// reads megabytes per file, not the whole file.
#include <cstdint>
#include <string>

namespace dorv::analysis {

// Never the digest of a file: a record that must not match what is on disk
// (a file edited while its Container's scripts ran).
inline constexpr std::uint64_t unknown_digest = 0;
// The digest of a file that is not there.
inline constexpr std::uint64_t missing_digest = 0x6d697373696e6721ull;

struct DigestLimits {
  std::uint64_t whole_up_to = 64ull << 20;  // bytes digested whole; above: sampled
  std::uint64_t block = 64ull << 10;        // size of each sampled block
  int blocks = 32;                          // blocks sampled, the first and the last among them
};

// The limits with DORV_HASH_LIMIT_MB (whole files up to that many MiB) read
// from the environment; a value that is not a whole number is ignored.
DigestLimits digest_limits_from_environment();

// The digest of the file at `path` (links followed); missing_digest when it
// cannot be read. Never unknown_digest.
std::uint64_t file_digest(const std::string& path, const DigestLimits& limits);

// "%016x".
std::string digest_text(std::uint64_t digest);
// The value back; unknown_digest for text that is not 16 hex digits.
std::uint64_t digest_from_text(const std::string& text);

}  // namespace dorv::analysis
