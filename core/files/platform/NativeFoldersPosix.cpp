// Opening, creating and removing folders, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace {

// Opens the folder `relative` below `start` a piece at a time, each piece shorter than the
// system's limit, so that a path of any length is reached. Takes over `start`.
int OpenInPieces(int start, const fs::path& relative) {
  int current = start;
  std::string piece;
  // The old descriptor is closed whether or not openat worked, so a failure leaves nothing open
  // and `current` at -1. errno is put back because close may change it and the callers report
  // openat's error.
  auto openPiece = [&]() {
    int next = openat(current, piece.c_str(), kFolderFlags);
    int saved = errno;
    close(current);
    errno = saved;
    current = next;
    piece.clear();
    return next >= 0;
  };
  for (const fs::path& component : relative) {
    const std::string& name = component.native();
    // Iterating a path yields "/" for its root and an empty name for a trailing slash. Neither is
    // a step down, as `start` already stands for the root of an absolute path.
    if (name.empty() || name == "/") continue;
    // PATH_MAX counts the terminating null. Where it is 4096, a piece of 4000 characters still
    // takes a name of 94 (4095 in all), while a name of 95 makes it open the piece first.
    if (!piece.empty() && piece.size() + 1 + name.size() >= PATH_MAX) {
      if (!openPiece()) return -1;
    }
    if (!piece.empty()) piece += '/';
    piece += name;
  }
  // No names were left to open, as for "/" or an empty path, so `start` itself is the result.
  if (piece.empty()) return current;
  return openPiece() ? current : -1;
}

}  // namespace

std::error_code OpenFolder(const fs::path& path, Folder& folder) {
  errno = 0;
  int descriptor = -1;
  if (path.native().size() < PATH_MAX) {
    descriptor = open(path.c_str(), kFolderFlags);
  } else {
    int start = open(path.is_absolute() ? "/" : ".", kFolderFlags);
    if (start >= 0) descriptor = OpenInPieces(start, path);
  }
  if (descriptor < 0) return LastError();
  FolderAccess::Set(folder, descriptor);
  return {};
}

std::error_code OpenFolderAt(const Folder& parent, const fs::path& relative, Folder& folder) {
  errno = 0;
  // One name, as a walk opens its subfolders: a single call.
  const std::string& text = relative.native();
  if (!text.empty() && text.size() < PATH_MAX && text.find('/') == std::string::npos) {
    int descriptor = openat(FolderAccess::Get(parent), text.c_str(), kFolderFlags);
    if (descriptor < 0) return LastError();
    FolderAccess::Set(folder, descriptor);
    return {};
  }
  // OpenInPieces closes the descriptor it is given, so it gets a duplicate and `parent` stays
  // open. An empty `relative` comes this way too and yields the parent folder itself.
  int start = fcntl(FolderAccess::Get(parent), F_DUPFD_CLOEXEC, 0);
  int descriptor = start >= 0 ? OpenInPieces(start, relative) : -1;
  if (descriptor < 0) return LastError();
  FolderAccess::Set(folder, descriptor);
  return {};
}

std::error_code OpenParentFolder(const Folder& folder, Folder& parent) {
  errno = 0;
  int descriptor = openat(FolderAccess::Get(folder), "..", kFolderFlags);
  if (descriptor < 0) return LastError();
  FolderAccess::Set(parent, descriptor);
  return {};
}

std::error_code RemoveFolderAt(const Folder& folder, const fs::path& name) {
  errno = 0;
  // With AT_REMOVEDIR the call acts as rmdir: it removes only an empty folder and fails on a file.
  return unlinkat(FolderAccess::Get(folder), name.c_str(), AT_REMOVEDIR) == 0 ? std::error_code()
                                                                              : LastError();
}

std::error_code CreateFolderAt(const Folder& folder, const fs::path& name) {
  errno = 0;
  // The process's umask narrows the mode: 0777 under a umask of 022 gives 0755.
  return mkdirat(FolderAccess::Get(folder), name.c_str(), 0777) == 0 ? std::error_code()
                                                                     : LastError();
}

}  // namespace larkspan::core::platform
