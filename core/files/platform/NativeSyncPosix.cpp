// Putting a whole file system's writes on disk, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <unistd.h>

#include <cerrno>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

std::error_code SyncFileSystem(const fs::path& path) {
  Folder folder;
  if (std::error_code error = OpenFolder(path, folder)) return error;
#ifdef __linux__
  errno = 0;
  if (syncfs(FolderAccess::Get(folder)) != 0) return LastError();
#else
  sync();
#endif
  return {};
}

}  // namespace larkspan::core::platform
