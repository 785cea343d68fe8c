#pragma once
// Opening a file or folder with the desktop's own program. Replaceable, so
// tests never start one.
#include <QString>
#include <functional>

namespace dorv::desktop {

using FileOpener = std::function<void(const QString& path)>;

// `open` on macOS and `xdg-open` elsewhere, waited for; the default-open
// action on Windows. Throws core::DorvError naming the path when the program
// cannot start or reports a failure.
void open_with_platform(const QString& path);

// Opens the path with the current opener.
void open_path(const QString& path);
// Replaces the opener and returns the previous one; an empty function
// restores the platform's.
FileOpener set_file_opener(FileOpener opener);

}  // namespace dorv::desktop
