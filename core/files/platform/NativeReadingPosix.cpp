// Opening a file for reading, and reading it, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

std::error_code OpenForReadingAt(const Folder& folder, const fs::path& name, File& file,
                                 FileFacts& facts) {
  errno = 0;
  int descriptor =
      openat(FolderAccess::Get(folder), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  struct stat status;
  if (fstat(descriptor, &status) != 0) return LastError();
  facts = FactsFrom(status);
  return {};
}

std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    errno = 0;
    ssize_t count = read(FileAccess::Get(file), into + got, size - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return LastError();
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  return {};
}

std::error_code ReadAt(File& file, std::uint64_t offset, char* into, std::size_t size,
                       std::size_t& got) {
  errno = 0;
  if (lseek(FileAccess::Get(file), static_cast<off_t>(offset), SEEK_SET) < 0) return LastError();
  return ReadFully(file, into, size, got);
}

}  // namespace larkspan::core::platform
