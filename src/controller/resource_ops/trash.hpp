#pragma once
// Moving a folder to the desktop's trash.
#include <string>

namespace dorv::controller {

// On Linux and the other free desktops: the freedesktop.org trash (the home
// trash, or the trash at the top of the folder's volume), with a record a file manager restores it from. Elsewhere Qt's.
// DorvError "Could not move {path} to the trash." when there is no trash to
// be had; the folder then stays where it was.
void move_to_trash(const std::string& path);

// A path as a trash record holds it: every byte but letters, digits, "-",
// "_", ".", "~" and "/" percent-encoded.
std::string trash_path_text(const std::string& path);

}  // namespace dorv::controller
