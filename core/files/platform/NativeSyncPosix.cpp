// Putting a whole file system's writes on disk, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <sys/statvfs.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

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

Durability DurabilityOf(const Folder& folder) {
#ifdef __linux__
  // A file system in user space is not told of a whole-system sync (the kernel passes it on
  // only to a few kinds of them), so its files are flushed one by one.
  constexpr decltype(statfs::f_type) kUserSpaceFileSystem = 0x65735546;
  struct statfs facts {};
  if (fstatfs(FolderAccess::Get(folder), &facts) == 0 && facts.f_type != kUserSpaceFileSystem) {
    return Durability::WholeFileSystem;
  }
#else
  (void)folder;
#endif
  return Durability::EachFile;
}

std::error_code SyncFileSystemOf(const Folder& folder) {
  errno = 0;
#ifdef __linux__
  if (syncfs(FolderAccess::Get(folder)) != 0) return LastError();
#else
  (void)folder;
  sync();
#endif
  return {};
}

std::error_code FlushFolder(const Folder& folder) {
  errno = 0;
  return fsync(FolderAccess::Get(folder)) == 0 ? std::error_code() : LastError();
}

std::error_code FreeBytesOf(const Folder& folder, std::uint64_t& bytes) {
  errno = 0;
  struct statvfs facts {};
  if (fstatvfs(FolderAccess::Get(folder), &facts) != 0) return LastError();
  bytes = static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
  return {};
}

}  // namespace larkspan::core::platform
