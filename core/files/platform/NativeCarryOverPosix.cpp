// Carrying owner, permissions, attributes and times over to another file, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace {

void Note(std::string& notKept, std::string_view what, int error) {
  if (!notKept.empty()) notKept += '\n';
  notKept += std::string(what) + ": " + std::generic_category().message(error);
}

#ifdef __linux__
// Copies the extended attributes (and with them the ACL) that `list` and `get` give of the
// original to `target`; `length` is what `list` gave for the length of their names.
template <typename List, typename Get>
void CopyAttributes(List list, Get get, ssize_t length, int target, bool inheritedAcl,
                    std::string& notKept) {
  std::string names;
  if (length > 0) {
    names.resize(static_cast<std::size_t>(length));
    length = list(names.data(), names.size());
  }
  if (length < 0 && errno != ENOTSUP) Note(notKept, "extended attributes", errno);
  std::string value;
  for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);) {
    const char* attribute = names.c_str() + at;
    at += std::char_traits<char>::length(attribute) + 1;
    ssize_t size = get(attribute, nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = get(attribute, value.data(), value.size());
    }
    if (size < 0 ||
        fsetxattr(target, attribute, value.data(), static_cast<std::size_t>(size), 0) != 0) {
      Note(notKept, std::string("extended attribute ") + attribute, errno);
    }
  }
  // A file made in a folder with a default ACL takes an ACL of its own, which an original
  // without one did not have.
  constexpr char kAccessAcl[] = "system.posix_acl_access";
  const bool hadAcl =
      length > 0 && ('\0' + names.substr(0, static_cast<std::size_t>(length)))
                            .find('\0' + std::string(kAccessAcl) + '\0') != std::string::npos;
  if (inheritedAcl && !hadAcl && fremovexattr(target, kAccessAcl) != 0 && errno != ENODATA) {
    Note(notKept, "permissions", errno);
  }
}
#endif

// The process's file mode mask, read where it can be without changing it; nothing otherwise.
std::optional<mode_t> ProcessModeMask() {
#ifdef __linux__
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return std::nullopt;
  char line[256];
  std::optional<mode_t> mask;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<mode_t>(value);
      break;
    }
  }
  std::fclose(status);
  return mask;
#else
  return std::nullopt;
#endif
}

}  // namespace

std::error_code NewFileStartIn(const Folder& folder, NewFileStart& start) {
  static const std::optional<mode_t> mask = ProcessModeMask();
  static const uid_t owner = geteuid();
  static const gid_t group = getegid();
  struct stat status;
  errno = 0;
  if (fstat(FolderAccess::Get(folder), &status) != 0) return LastError();
  start.owner = owner;
  // A folder with the set-group-ID bit gives new files its own group, and so does any folder on
  // a file system mounted to do so (grpid), which only the mount table tells: where the
  // folder's group is not the process's, the group is not known.
  start.group = (status.st_mode & S_ISGID) ? status.st_gid
                : status.st_gid == group   ? group
                                           : NewFileStart::kUnknownGroup;
  start.keptMode = mask ? (0777 & ~*mask) : 0;
  start.modeKnown = mask.has_value();
#ifdef __linux__
  // A default ACL, not the mask, decides the permissions of a new file.
  start.inheritsAcl =
      fgetxattr(FolderAccess::Get(folder), "system.posix_acl_default", nullptr, 0) >= 0;
  if (start.inheritsAcl) start.modeKnown = false;
#endif
  return {};
}

void CarryOverKnownOwnership(const Folder& folder, const fs::path& name, const FileFacts& original,
                             const NewFileStart& start, std::uint32_t mode, File& replacement,
                             std::string& notKept) {
  const int target = FileAccess::Get(replacement);
  const bool sameOwner = start.owner == original.owner && start.group == original.group;
  if (!sameOwner &&
      fchown(target, static_cast<uid_t>(original.owner), static_cast<gid_t>(original.group)) != 0) {
    Note(notKept, "owner and group", errno);
  }
  // A change of owner clears the set-user-ID and set-group-ID bits.
  const bool modeKept = sameOwner && start.modeKnown && (mode & start.keptMode) == original.mode;
  if (!modeKept && fchmod(target, static_cast<mode_t>(original.mode & 07777)) != 0) {
    Note(notKept, "permissions", errno);
  }
#ifdef __linux__
  // The original's attributes are read through its folder's descriptor by name, the name not
  // followed, which needs no descriptor of the original.
  std::string through = "/proc/self/fd/" + std::to_string(FolderAccess::Get(folder)) + "/";
  through += name.native();
  errno = 0;
  const ssize_t length = llistxattr(through.c_str(), nullptr, 0);
  if (length < 0 && errno == ENOENT) {
    // No /proc: the original is opened.
    const int descriptor = openat(FolderAccess::Get(folder), name.c_str(),
                                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
      Note(notKept, "extended attributes", errno);
      return;
    }
    CopyAttributes([&](char* into, std::size_t size) { return flistxattr(descriptor, into, size); },
                   [&](const char* attribute, void* into, std::size_t size) {
                     return fgetxattr(descriptor, attribute, into, size);
                   },
                   flistxattr(descriptor, nullptr, 0), target, start.inheritsAcl, notKept);
    close(descriptor);
    return;
  }
  CopyAttributes(
      [&](char* into, std::size_t size) { return llistxattr(through.c_str(), into, size); },
      [&](const char* attribute, void* into, std::size_t size) {
        return lgetxattr(through.c_str(), attribute, into, size);
      },
      length, target, start.inheritsAcl, notKept);
#else
  (void)folder;
  (void)name;
#endif
}

void CarryOverOwnership(const Folder& folder, const fs::path& name, File& replacement,
                        std::string& notKept) {
  auto note = [&](std::string_view what, int error) { Note(notKept, what, error); };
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
  CopyAttributes([&](char* into, std::size_t size) { return flistxattr(original, into, size); },
                 [&](const char* attribute, void* into, std::size_t size) {
                   return fgetxattr(original, attribute, into, size);
                 },
                 flistxattr(original, nullptr, 0), target,
                 fgetxattr(FolderAccess::Get(folder), "system.posix_acl_default", nullptr, 0) >= 0,
                 notKept);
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
