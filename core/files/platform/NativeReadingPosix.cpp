// Opening a file for reading, and reading it, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace {

// The most one read gives on Linux; a read of more gives this much, short of the end.
constexpr std::size_t kMostReadAtOnce = 0x7ffff000;

// Opens a file to be read. Reading a script is no use of it: its access time stays as it
// was, which spares the file system a change of every file read. Only the file's owner (or
// an administrator) may ask that; once refused, it is not asked again.
int OpenKeepingAccessTime(int folder, const char* name, int flags) {
#ifdef O_NOATIME
  static std::atomic<bool> allowed{true};
  if (allowed.load(std::memory_order_relaxed)) {
    const int descriptor = openat(folder, name, flags | O_NOATIME);
    if (descriptor >= 0 || errno != EPERM) return descriptor;
    allowed.store(false, std::memory_order_relaxed);
  }
#endif
  return openat(folder, name, flags);
}

}  // namespace

std::error_code OpenToReadAt(const Folder& folder, const fs::path& name, File& file,
                             LinkAtName links) {
  errno = 0;
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (links == LinkAtName::Refuse) flags |= O_NOFOLLOW;
  int descriptor = OpenKeepingAccessTime(FolderAccess::Get(folder), name.c_str(), flags);
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  return {};
}

std::error_code OpenForReadingAt(const Folder& folder, const fs::path& name, File& file,
                                 FileFacts& facts, LinkAtName links) {
  if (std::error_code error = OpenToReadAt(folder, name, file, links)) return error;
  struct stat status;
  if (fstat(FileAccess::Get(file), &status) != 0) return LastError();
  facts = FactsFrom(status);
  return {};
}

bool IsLinkRefused(const std::error_code& error) {
  return error == std::errc::too_many_symbolic_link_levels;
}

std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    errno = 0;
    const std::size_t asked = std::min(size - got, kMostReadAtOnce);
    ssize_t count = read(FileAccess::Get(file), into + got, asked);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return LastError();
    got += static_cast<std::size_t>(count);
    if (static_cast<std::size_t>(count) < asked) break;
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
