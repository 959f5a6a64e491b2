// read-floor: the least a run over the scripts must do, and the floor the benchmark measures
// against. It walks the folders given, depth first, and opens, reads to the end and closes
// every "*.txt" (any letter case), and does nothing else: no stat, no path strings, no
// conversion. A short read of a regular file is its end, so a script costs three calls.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "floor_read.h"

namespace {

struct Totals {
  long files = 0;
  long long bytes = 0;
};

void Walk(int folder, floor_read::Buffer& buffer, Totals& totals) {
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (entry->d_type == DT_DIR) {
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      int child = openat(dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (child >= 0) Walk(child, buffer, totals);
    } else if (entry->d_type == DT_REG && floor_read::IsScriptName(name)) {
      int file = openat(dirfd(listing), name, O_RDONLY | O_CLOEXEC);
      if (file < 0) continue;
      totals.bytes += static_cast<long long>(floor_read::ReadToEnd(file, buffer).size());
      ++totals.files;
      close(file);
    }
  }
  closedir(listing);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read-floor FOLDER...\n");
    return 2;
  }
  floor_read::Buffer buffer;
  Totals totals;
  for (int i = 1; i < argc; ++i) {
    int folder = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) Walk(folder, buffer, totals);
  }
  std::printf("%ld files, %lld bytes\n", totals.files, totals.bytes);
  return 0;
}
