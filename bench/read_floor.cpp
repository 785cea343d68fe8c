// The floor of loading a project: list every folder (names beginning with a
// dot left out) and read every file the loader reads (object files,
// `_scripts.json`, the files of `_notes` folders) once, relative to the open
// folder, into a reused buffer. Prints the number of files read.
//
//   read_floor ROOT
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

long files_read = 0;
char buffer[1 << 16];

void read_at(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  ::close(fd);
  ++files_read;
}

bool project_file(const char* name) {
  return std::strcmp(name, "_container.json") == 0 || std::strcmp(name, "_asset.json") == 0 ||
         std::strcmp(name, "_scripts.json") == 0;
}

void walk(int at, const char* name, bool notes) {
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (entry->d_type == DT_DIR) {
      walk(fd, entry->d_name, std::strcmp(entry->d_name, "_notes") == 0);
    } else if (notes || project_file(entry->d_name)) {
      read_at(fd, entry->d_name);
    }
  }
  ::closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_floor ROOT\n");
    return 2;
  }
  walk(AT_FDCWD, argv[1], false);
  std::printf("%ld\n", files_read);
  return 0;
}
