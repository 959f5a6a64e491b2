// What a name or an open file is: its kind, identity, size and names, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace {

// Devices, pipes and sockets are Other, and so is a symbolic link, which shows up only where it
// was not followed.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  return FileKind::Other;
}

// What `name` inside `folder` is, as fstatat with `flags` tells it; a missing name is Missing.
std::error_code FactsOfName(const Folder& folder, const fs::path& name, int flags,
                            FileFacts& facts) {
  struct stat status;
  errno = 0;
  if (fstatat(FolderAccess::Get(folder), name.c_str(), &status, flags) != 0) {
    // Only ENOENT counts as missing, and that is a success with empty facts. A folder part that is
    // not a directory comes back as an error, though IsMissing accepts it.
    if (errno == ENOENT) {
      facts = FileFacts();
      return {};
    }
    return LastError();
  }
  facts = FactsFrom(status);
  return {};
}

// What the open descriptor is.
std::error_code FactsOfDescriptor(int descriptor, FileFacts& facts) {
  struct stat status;
  errno = 0;
  if (fstat(descriptor, &status) != 0) return LastError();
  facts = FactsFrom(status);
  return {};
}

}  // namespace

namespace detail {

FileFacts FactsFrom(const struct stat& status) {
  FileFacts facts;
  facts.kind = KindOf(status.st_mode);
  // An inode number is unique only within its device, so both make up the identity.
  facts.identity = {static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino)};
  facts.size = static_cast<std::uint64_t>(status.st_size);
  facts.links = static_cast<std::uint64_t>(status.st_nlink);
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The seconds are widened before
  // multiplying, so that a 32-bit time cannot overflow.
  facts.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                   static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  // The time of the last change to the inode, not of creation: a change of permissions or links
  // moves it too.
  facts.changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 +
                  static_cast<std::int64_t>(status.st_ctim.tv_nsec);
  // Keeps the permission, set-ID and sticky bits and drops the file type, which `kind` holds:
  // 0100644 becomes 0644.
  facts.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
  facts.owner = static_cast<std::uint64_t>(status.st_uid);
  facts.group = static_cast<std::uint64_t>(status.st_gid);
  return facts;
}

std::error_code RequireOneName(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return LastError();
  // A write to a file with a second hard link would change it under its other name as well. A link
  // count of 0, an open file already deleted, is refused too, with the same error.
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
    return std::error_code(EMLINK, std::generic_category());
  }
  return {};
}

}  // namespace detail

std::error_code FolderFactsOf(const Folder& folder, FileFacts& facts) {
  return FactsOfDescriptor(FolderAccess::Get(folder), facts);
}

std::error_code FactsAt(const Folder& folder, const fs::path& name, FileFacts& facts) {
  // No flags, so a link is followed: a link whose target is gone counts as missing, while
  // OwnFactsAt still finds the link itself.
  return FactsOfName(folder, name, 0, facts);
}

std::error_code FactsOfFile(File& file, FileFacts& facts) {
  return FactsOfDescriptor(FileAccess::Get(file), facts);
}

std::error_code OwnFactsAt(const Folder& folder, const fs::path& name, FileFacts& facts) {
  return FactsOfName(folder, name, AT_SYMLINK_NOFOLLOW, facts);
}

// False may also mean that the answer is not known: the call failed, or the system cannot tell.
bool IsMountPointAt(const Folder& folder, const fs::path& name) {
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
  struct statx facts;
  if (statx(FolderAccess::Get(folder), name.c_str(), AT_STATX_DONT_SYNC, 0, &facts) != 0) {
    return false;
  }
  // The mask says whether the attribute is reported at all; the bit counts only when both have it.
  return (facts.stx_attributes_mask & facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  (void)folder;
  (void)name;
  return false;
#endif
}

}  // namespace larkspan::core::platform
