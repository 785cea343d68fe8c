/*
 * Moves one item into a freedesktop.org trash, or hands the job to Qt on other platforms. On the
 * freedesktop side the item is renamed and not copied, so trash_for must pick a trash on the
 * device that holds it: the home trash when the devices match, otherwise a folder at the top of
 * the item's volume. A record goes into info/ before the item goes into files/, and is removed
 * again when the rename fails. Finding no usable trash and failing to fill one both end in a
 * DorvError with the refusal text built in move_to_trash.
 */
#include "controller/resource_ops/trash.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "controller/dorv_error.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"

#if defined(__unix__) && !defined(__APPLE__)
#define DORV_FREEDESKTOP_TRASH 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#include <QString>
#endif

namespace dorv::controller {

namespace fs = std::filesystem;

// Works on bytes, not characters: "/a é" in UTF-8 becomes "/a%20%C3%A9".
std::string trash_path_text(const std::string& path) {
  std::string out;
  char code[4];
  for (const char c : path) {
    // A plain char may be negative; it would then print as more than two hex digits and be cut
    // short by the four-byte buffer.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += c;
    } else {
      std::snprintf(code, sizeof code, "%%%02X", byte);
      out += code;
    }
  }
  return out;
}

#ifdef DORV_FREEDESKTOP_TRASH

namespace {

struct Trash {
  fs::path folder;
  // A trash at the top of a mounted volume records paths relative to that top.
  std::optional<fs::path> top;
};

bool device_of(const fs::path& path, dev_t& device) {
  struct stat st {};
  // lstat judges a symbolic link by where the link itself lies, not by its target.
  if (::lstat(path.c_str(), &st) != 0) return false;
  device = st.st_dev;
  return true;
}

// The device of the nearest existing folder on the way to `path`.
bool device_of_nearest(fs::path path, dev_t& device) {
  while (!device_of(path, device)) {
    if (!path.has_parent_path() || path.parent_path() == path) return false;
    path = path.parent_path();
  }
  return true;
}

std::optional<fs::path> home_trash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over and HOME is tried instead.
  if (data && data[0] == '/') return fs::path(data) / "Trash";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home) / ".local" / "share" / "Trash";
  return std::nullopt;
}

// The top folder of the volume that holds `folder`.
fs::path volume_top(fs::path folder, dev_t device) {
  // With a volume mounted at /mnt/usb, the folder /mnt/usb/a/b climbs to /mnt/usb and stops there,
  // because /mnt is on another device.
  for (dev_t outer = 0; folder.has_parent_path() && folder.parent_path() != folder; folder = folder.parent_path()) {
    if (!device_of(folder.parent_path(), outer) || outer != device) break;
  }
  return folder;
}

bool private_folder(const fs::path& folder) {
  struct stat st {};
  std::error_code ignored;
  // The error is ignored because the folder may already exist; the lstat check decides, and turns
  // down a symbolic link or another user's folder.
  fs::create_directory(folder, ignored);
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // Mode 0755 leaves 055 under this mask, so such a folder is narrowed to its owner.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

std::optional<Trash> volume_trash(const fs::path& top) {
  const std::string uid = std::to_string(::getuid());
  struct stat st {};
  const fs::path shared = top / ".Trash";
  // A shared trash counts only as a real, sticky folder.
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    if (private_folder(shared / uid)) return Trash{shared / uid, top};
  }
  if (private_folder(top / (".Trash-" + uid))) return Trash{top / (".Trash-" + uid), top};
  return std::nullopt;
}

std::optional<Trash> trash_for(const fs::path& item) {
  dev_t device = 0;
  // The holding folder's device decides, since a rename changes the entry in that folder.
  if (!device_of(item.parent_path(), device)) return std::nullopt;
  const auto home = home_trash();
  dev_t home_device = 0;
  // The home trash may not exist yet, so its nearest existing ancestor supplies the device; the
  // folder is created only once the devices match.
  if (home && device_of_nearest(*home, home_device) && home_device == device) {
    std::error_code error;
    fs::create_directories(*home, error);
    if (error || !fs::is_directory(*home, error)) return std::nullopt;
    return Trash{*home, std::nullopt};
  }
  return volume_trash(volume_top(item.parent_path(), device));
}

void move_to_freedesktop_trash(const fs::path& item, const std::string& refusal) {
  const auto trash = trash_for(item);
  if (!trash) throw DorvError(refusal);
  const fs::path files = trash->folder / "files";
  const fs::path info = trash->folder / "info";
  std::error_code error;
  fs::create_directory(files, error);
  fs::create_directory(info, error);
  if (!fs::is_directory(files, error) || !fs::is_directory(info, error)) throw DorvError(refusal);

  const std::string recorded =
      trash->top ? core::utf8_from_path(item.lexically_relative(*trash->top)) : core::utf8_from_path(item);
  const std::string record = "[Trash Info]\nPath=" + trash_path_text(recorded) + "\nDeletionDate=" +
                             core::local_time_text(std::chrono::system_clock::now(), core::DateTimeSeparator::iso_t,
                                                   core::SubSeconds::dropped) +
                             "\n";
  // The record is made first, exclusively: its name reserves the name in files/.
  const std::string base = core::utf8_from_path(item.filename());
  // A taken name gets a number: "a", then "a.2", "a.3" and so on up to "a.9999".
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const fs::path record_file = info / (name + ".trashinfo");
    const int fd = ::open(record_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw DorvError(refusal);
    }
    const bool written = ::write(fd, record.data(), record.size()) == ssize_t(record.size());
    const bool closed = ::close(fd) == 0;
    std::error_code ignored;
    // files/ can hold this name without a record, and a rename could replace that entry. The
    // reservation is then given up and the next number tried, while a failed or short write ends
    // the move. symlink_status also notices a dangling link.
    if (!written || !closed || fs::exists(fs::symlink_status(files / name, ignored))) {
      fs::remove(record_file, ignored);
      if (written && closed) continue;
      throw DorvError(refusal);
    }
    fs::rename(item, files / name, error);
    if (error) {
      fs::remove(record_file, ignored);
      throw DorvError(refusal);
    }
    return;
  }
  throw DorvError(refusal);
}

}  // namespace

#endif

void move_to_trash(const std::string& path) {
  const std::string refusal = "Could not move " + path + " to the trash.";
#ifdef DORV_FREEDESKTOP_TRASH
  move_to_freedesktop_trash(core::path_from_utf8(path), refusal);
#else
  QString in_trash;
  if (!QFile::moveToTrash(QString::fromStdString(path), &in_trash)) throw DorvError(refusal);
#endif
}

}  // namespace dorv::controller
