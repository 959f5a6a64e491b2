// Where a link leads, and a folder's final place on the volume, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

std::error_code FinalFolderOf(const Folder& folder, Folder& final) {
  errno = 0;
  // An open descriptor refers to the folder itself, whatever links led to it, so a duplicate
  // suffices. Each Folder then closes its own.
  int descriptor = fcntl(FolderAccess::Get(folder), F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return LastError();
  FolderAccess::Set(final, descriptor);
  return {};
}

std::error_code ResolveLinkAt(const Folder& folder, const fs::path& name, Folder& targetFolder,
                              fs::path& targetName) {
  Folder current;
  // The loop replaces `current` at each hop, so it starts from a descriptor of its own and leaves
  // `folder` alone.
  if (std::error_code error = OpenFolderAt(folder, ".", current)) return error;
  fs::path currentName = name;
  // The system's own limit on a chain of links.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status;
    errno = 0;
    // A name that cannot be examined ends the chain just as a non-link does. A link to a missing
    // file therefore resolves to the place where that file would be.
    if (fstatat(FolderAccess::Get(current), currentName.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !S_ISLNK(status.st_mode)) {
      targetFolder = std::move(current);
      targetName = currentName;
      return {};
    }
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    ssize_t length =
        readlinkat(FolderAccess::Get(current), currentName.c_str(), target.data(), target.size());
    if (length < 0) return LastError();
    // readlinkat writes no terminating null; its return value alone tells where the target ends.
    target.resize(static_cast<std::size_t>(length));
    fs::path targetPath(target);
    fs::path parent = targetPath.parent_path();
    Folder next;
    std::error_code error;
    if (targetPath.is_absolute()) {
      error = OpenFolder(parent.empty() ? fs::path("/") : parent, next);
    } else {
      // A relative target counts from the folder that holds the link. For "../b/c", "../b" is
      // opened from `current` and "c" is looked at next; for plain "c" the folder stays the same.
      error = OpenFolderAt(current, parent.empty() ? fs::path(".") : parent, next);
    }
    if (error) return error;
    current = std::move(next);
    currentName = targetPath.filename();
  }
  // Reached when forty names in a row were links, as with two links that lead to each other.
  return std::error_code(ELOOP, std::generic_category());
}

}  // namespace larkspan::core::platform
