#pragma once
// Reading project files where a size over the limit is not an error, and
// relative to an open folder (the loader's walk). core::read_file (json.hpp)
// is the common case.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dorv::core {

// As read_file, but nothing (instead of an error) for a regular file larger
// than max_project_file_size.
std::optional<std::string> read_file_unless_too_large(const std::filesystem::path& path);

#ifndef _WIN32
// read_file of `name` in the open folder `folder_fd`, errors naming `path`;
// `modified_ns` (when not null) gets its modification time. A file larger
// than max_project_file_size gives nothing when `large_is_nothing`.
std::optional<std::string> read_file_at(int folder_fd, const std::string& name, const std::filesystem::path& path,
                                        bool large_is_nothing, std::int64_t* modified_ns = nullptr);
#endif

}  // namespace dorv::core
