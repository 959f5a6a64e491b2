// read-floor: the least a run over the scripts must do, and the floor the benchmark measures
// against. It walks the folders given, depth first, and opens, reads to the end and closes
// every "*.txt" (any letter case), and does nothing else: no stat, no path strings, no
// conversion. A short read of a regular file is its end, so a script costs three calls.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Totals {
  long files = 0;
  long long bytes = 0;
};

bool IsScriptName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && strcasecmp(dot, ".txt") == 0;
}

// One buffer for all files, grown without being filled first, as a reader that knows no
// size in advance would.
struct Buffer {
  char* bytes = static_cast<char*>(std::malloc(std::size_t{1} << 20));
  std::size_t size = std::size_t{1} << 20;
};

void ReadToEnd(int file, Buffer& buffer, Totals& totals) {
  std::size_t got = 0;
  for (;;) {
    if (got == buffer.size) {
      buffer.size *= 2;
      buffer.bytes = static_cast<char*>(std::realloc(buffer.bytes, buffer.size));
      if (buffer.bytes == nullptr) std::abort();
    }
    ssize_t count = read(file, buffer.bytes + got, buffer.size - got);
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
    if (got < buffer.size) break;
  }
  totals.bytes += static_cast<long long>(got);
  ++totals.files;
}

void Walk(int folder, Buffer& buffer, Totals& totals) {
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
    } else if (entry->d_type == DT_REG && IsScriptName(name)) {
      int file = openat(dirfd(listing), name, O_RDONLY | O_CLOEXEC);
      if (file < 0) continue;
      ReadToEnd(file, buffer, totals);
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
  Buffer buffer;
  Totals totals;
  for (int i = 1; i < argc; ++i) {
    int folder = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) Walk(folder, buffer, totals);
  }
  std::printf("%ld files, %lld bytes\n", totals.files, totals.bytes);
  return 0;
}
