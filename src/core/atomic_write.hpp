#pragma once
// Every write of a project file replaces the whole file: the text goes into a
// hidden temporary file beside the target, which is then renamed over it, so a
// crash leaves either the old file or the new one.
#include <filesystem>
#include <string_view>

namespace dorv::core {

void write_file_atomic(const std::filesystem::path& target, std::string_view content);

// A fresh hidden name beside `target` (".{name}.{random}.tmp") for content
// that is renamed onto the target once complete. Nothing is created.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

}  // namespace dorv::core
