#pragma once
// Every write of a project file replaces the whole file: the text goes into a
// hidden temporary file beside the target, which is then renamed over it, so a
// crash leaves either the old file or the new one.
#include <filesystem>
#include <string>
#include <string_view>

namespace dorv::core {

// A failure throws core::OsError "Cannot write {target}: {reason}", naming the
// target and never the temporary file; the target is left as it was.
void write_file_atomic(const std::filesystem::path& target, std::string_view content);

// A fresh hidden name beside `target` (".{name}.{random}.tmp") for content
// that is renamed onto the target once complete. Nothing is created.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

#ifndef _WIN32
// write_file_atomic for the file `name` in the open folder `folder_fd`, with
// the temporary file made there too and no link followed (a link named
// `name` is replaced, not written through). `shown` names the file in errors.
void write_file_atomic_at(int folder_fd, const std::string& name, std::string_view content,
                          const std::filesystem::path& shown);
#endif

}  // namespace dorv::core
