// What the floor programs share: which names are scripts, and the read of a whole script.
#pragma once

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace floor_read {

inline bool IsScriptName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && strcasecmp(dot, ".txt") == 0;
}

// One buffer for all files, grown without being filled first, as a reader that knows no
// size in advance would.
struct Buffer {
  char* bytes = static_cast<char*>(std::malloc(std::size_t{1} << 20));
  std::size_t size = std::size_t{1} << 20;
};

// A short read of a regular file is its end, so a script costs one read when it fits.
inline std::string_view ReadToEnd(int file, Buffer& buffer) {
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
  return {buffer.bytes, got};
}

}  // namespace floor_read
