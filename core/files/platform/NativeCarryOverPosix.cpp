// Carrying owner, permissions, attributes and times over to another file, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <string>
#include <string_view>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

void CarryOverOwnership(const Folder& folder, const fs::path& name, File& replacement,
                        std::string& notKept) {
  auto note = [&](std::string_view what, int error) {
    if (!notKept.empty()) notKept += '\n';
    notKept += std::string(what) + ": " + std::generic_category().message(error);
  };
  int original = openat(FolderAccess::Get(folder), name.c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  struct stat status;
  if (original < 0 || fstat(original, &status) != 0) {
    note("owner, group, permissions and extended attributes", errno);
    if (original >= 0) close(original);
    return;
  }
  int target = FileAccess::Get(replacement);
  struct stat current;
  bool sameOwner = fstat(target, &current) == 0 && current.st_uid == status.st_uid &&
                   current.st_gid == status.st_gid;
  if (!sameOwner && fchown(target, status.st_uid, status.st_gid) != 0) {
    note("owner and group", errno);
  }
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (fchmod(target, status.st_mode & 07777) != 0) note("permissions", errno);
#ifdef __linux__
  std::string names;
  ssize_t length = flistxattr(original, nullptr, 0);
  if (length > 0) {
    names.resize(static_cast<std::size_t>(length));
    length = flistxattr(original, names.data(), names.size());
  }
  if (length < 0 && errno != ENOTSUP) note("extended attributes", errno);
  std::string value;
  for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);) {
    const char* attribute = names.c_str() + at;
    at += std::char_traits<char>::length(attribute) + 1;
    ssize_t size = fgetxattr(original, attribute, nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = fgetxattr(original, attribute, value.data(), value.size());
    }
    if (size < 0 ||
        fsetxattr(target, attribute, value.data(), static_cast<std::size_t>(size), 0) != 0) {
      note(std::string("extended attribute ") + attribute, errno);
    }
  }
#endif
  close(original);
}

std::error_code CopyTimesAndModeAt(const Folder& folder, const fs::path& name,
                                   const fs::path& from) {
  errno = 0;
  struct stat source;
  if (stat(from.c_str(), &source) != 0) return LastError();
  int descriptor = openat(FolderAccess::Get(folder), name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  struct stat target;
  std::error_code error;
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (fstat(descriptor, &target) != 0) {
    error = LastError();
  } else if (!S_ISREG(target.st_mode) || target.st_nlink != 1) {
    error = std::error_code(EMLINK, std::generic_category());
  } else if (futimens(descriptor, times) != 0 || fchmod(descriptor, source.st_mode & 0777) != 0) {
    error = LastError();
  }
  close(descriptor);
  return error;
}

std::error_code CopyFileTimes(const fs::path& from, const fs::path& to) {
  struct stat status;
  if (stat(from.c_str(), &status) != 0) return LastError();
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  if (utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) return LastError();
  return {};
}

}  // namespace larkspan::core::platform
