// The shared lock file: opening it and taking its lock, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

// Opens the lock file, creating it if missing, and takes an exclusive flock on it without waiting.
// The descriptor stored in the File by the opening is the one locked later, so opening comes
// first.
std::error_code OpenSharedAt(const Folder& folder, const fs::path& name, File& file) {
  errno = 0;
  int descriptor = openat(FolderAccess::Get(folder), name.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return LastError();
  // Stored before the check, so `file` holds the descriptor even when RequireOneName returns an
  // error.
  FileAccess::Set(file, descriptor);
  return RequireOneName(descriptor);
}

std::error_code TryLockExclusive(File& file, bool& taken) {
  taken = false;
  for (;;) {
    errno = 0;
    if (flock(FileAccess::Get(file), LOCK_EX | LOCK_NB) == 0) {
      taken = true;
      return {};
    }
    if (errno == EINTR) continue;
    // Held elsewhere: no error, but `taken` stays false, so callers must look at both.
    if (errno == EWOULDBLOCK) return {};
    return LastError();
  }
}

std::uint64_t CurrentProcessId() {
  return static_cast<std::uint64_t>(getpid());
}

}  // namespace larkspan::core::platform
