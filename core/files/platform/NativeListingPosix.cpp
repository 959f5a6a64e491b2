// Listing a folder's entries, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace {

// Whether the folder's listing gives each regular file's identity as a stat of the file
// would: on these local file systems an entry's inode number is the file's, and a file has
// its folder's device. Elsewhere (network, FUSE and overlay file systems) the two may differ.
bool ListsFileIdentities(int folder) {
#ifdef __linux__
  struct statfs system;
  if (fstatfs(folder, &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // F2FS
      return true;
    default:
      return false;
  }
#else
  (void)folder;
  return false;
#endif
}

// The names in `folder` that something is mounted on, as the mount table shows them; nothing
// when the folder's path is not known. A listing gives such a name the inode number of the
// file it covers, not of the file mounted on it.
std::optional<std::set<std::string>> MountedNamesIn(int folder) {
#ifdef __linux__
  std::string path(PATH_MAX, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  ssize_t length = readlink(link.c_str(), path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  if (path.back() != '/') path += '/';
  std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return std::nullopt;
  std::set<std::string> names;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (getline(&line, &capacity, table) > 0) {
    // The fifth field is the mount point, with a space, tab, newline or backslash as \ooo.
    std::string_view rest = line;
    for (int field = 0; field < 4 && !rest.empty(); ++field) {
      rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));
    }
    std::string point;
    for (std::size_t i = 0; i < rest.size() && rest[i] != ' ' && rest[i] != '\n'; ++i) {
      if (rest[i] == '\\' && i + 3 < rest.size()) {
        point += static_cast<char>((rest[i + 1] - '0') * 64 + (rest[i + 2] - '0') * 8 +
                                   (rest[i + 3] - '0'));
        i += 3;
      } else {
        point += rest[i];
      }
    }
    if (point.size() > path.size() && point.starts_with(path) &&
        point.find('/', path.size()) == std::string::npos) {
      names.insert(point.substr(path.size()));
    }
  }
  std::free(line);
  std::fclose(table);
  return names;
#else
  (void)folder;
  return std::nullopt;
#endif
}

}  // namespace

std::error_code ListFolder(const Folder& folder, std::vector<FolderEntry>& entries) {
  errno = 0;
  int descriptor = openat(FolderAccess::Get(folder), ".", kFolderFlags);
  DIR* listing = descriptor >= 0 ? fdopendir(descriptor) : nullptr;
  if (listing == nullptr) {
    std::error_code error = LastError();
    if (descriptor >= 0) close(descriptor);
    return error;
  }
  entries.clear();
  struct stat folderStatus {};
  bool identitiesListed = fstat(descriptor, &folderStatus) == 0 && ListsFileIdentities(descriptor);
  std::optional<std::set<std::string>> mountedNames;
  if (identitiesListed) mountedNames = MountedNamesIn(descriptor);
  if (!mountedNames) identitiesListed = false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry listed;
    listed.name = fs::path(std::string(name));
    unsigned char type = entry->d_type;
    FileIdentity identity{static_cast<std::uint64_t>(folderStatus.st_dev),
                          static_cast<std::uint64_t>(entry->d_ino)};
    bool knowsIdentity = identitiesListed && mountedNames->count(std::string(name)) == 0;
    if (type == DT_UNKNOWN) {
      struct stat status;
      if (fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISLNK(status.st_mode)   ? DT_LNK
               : S_ISDIR(status.st_mode) ? DT_DIR
               : S_ISREG(status.st_mode) ? DT_REG
                                         : DT_FIFO;
        identity = FactsFrom(status).identity;
        knowsIdentity = true;
      }
    }
    if (type == DT_REG) {
      listed.kind = FileKind::Regular;
      listed.knowsIdentity = knowsIdentity;
      listed.identity = identity;
    }
    if (type == DT_DIR) listed.kind = FileKind::Directory;
    listed.isLink = type == DT_LNK;
    entries.push_back(std::move(listed));
  }
  std::error_code error = errno != 0 ? LastError() : std::error_code();
  closedir(listing);
  return error;
}

}  // namespace larkspan::core::platform
