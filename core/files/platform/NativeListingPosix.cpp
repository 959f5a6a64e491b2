// Listing a folder's entries, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace {

// Whether a listing gives each regular file's identity as a stat of the file would: on these
// local file systems an entry's inode number is the file's, and a file has its folder's
// device. Elsewhere (network, FUSE and overlay file systems) the two may differ.
bool ListsIdentitiesByName(std::string_view type) {
  for (std::string_view listing : {"ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs", "f2fs"}) {
    if (type == listing) return true;
  }
  return false;
}

bool ListsIdentitiesByMagic(int folder) {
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

bool ListsFileIdentities(int folder, std::uint64_t device, const MountFacts* mounts) {
  if (mounts != nullptr) {
    if (mounts->otherDevices.count(device) != 0) return false;
    if (mounts->listingIdentities.count(device) != 0) return true;
  }
  return ListsIdentitiesByMagic(folder);
}

struct Mount {
  std::uint64_t device = 0;
  std::string point;
  std::string type;
};

// The system's mounts, as the process sees them; nothing where they cannot be read.
std::optional<std::vector<Mount>> MountTable() {
#ifdef __linux__
  std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return std::nullopt;
  std::vector<Mount> mounts;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (getline(&line, &capacity, table) > 0) {
    // "id parent major:minor root point options [tags] - type source options", where the
    // point has a space, tab, newline or backslash as \ooo.
    std::string_view rest = line;
    auto field = [&rest]() {
      std::string_view taken = rest.substr(0, rest.find_first_of(" \n"));
      rest.remove_prefix(std::min(rest.size(), taken.size() + 1));
      return taken;
    };
    Mount mount;
    field();
    field();
    const std::string_view numbers = field();
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(std::string(numbers).c_str(), "%u:%u", &major, &minor) != 2) continue;
    mount.device = static_cast<std::uint64_t>(makedev(major, minor));
    field();
    const std::string_view point = field();
    for (std::size_t i = 0; i < point.size(); ++i) {
      if (point[i] == '\\' && i + 3 < point.size()) {
        mount.point += static_cast<char>((point[i + 1] - '0') * 64 + (point[i + 2] - '0') * 8 +
                                         (point[i + 3] - '0'));
        i += 3;
      } else {
        mount.point += point[i];
      }
    }
    while (!rest.empty() && field() != "-") {
    }
    mount.type = std::string(field());
    mounts.push_back(std::move(mount));
  }
  std::free(line);
  std::fclose(table);
  return mounts;
#else
  return std::nullopt;
#endif
}

// The folder's place as the system names it, ending in '/'; nothing when it is not known.
std::optional<std::string> PlaceOf(int folder) {
#ifdef __linux__
  std::string path(PATH_MAX, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  ssize_t length = readlink(link.c_str(), path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  if (path.back() != '/') path += '/';
  return path;
#else
  (void)folder;
  return std::nullopt;
#endif
}

// The names in `folder` that something is mounted on; nothing when that cannot be told. A
// listing gives such a name the inode number of the file it covers, not of the file mounted
// on it.
std::optional<std::set<std::string>> MountedNamesIn(int folder, const MountFacts* mounts) {
  if (mounts != nullptr && mounts->nothingMountedBelow) return std::set<std::string>();
  const std::optional<std::string> place = PlaceOf(folder);
  if (!place) return std::nullopt;
  const std::optional<std::vector<Mount>> table = MountTable();
  if (!table) return std::nullopt;
  std::set<std::string> names;
  for (const Mount& mount : *table) {
    const std::string& point = mount.point;
    if (point.size() > place->size() && point.starts_with(*place) &&
        point.find('/', place->size()) == std::string::npos) {
      names.insert(point.substr(place->size()));
    }
  }
  return names;
}

// Hands each entry of the open folder, "." and ".." too, to `take`, as name, inode number and
// type: on Linux straight from the folder's own descriptor, in a few calls for the whole
// folder.
template <typename Take>
std::error_code EachEntry(const Folder& open, Take take) {
  const int folder = FolderAccess::Get(open);
#ifdef __linux__
  errno = 0;
  // A descriptor that no listing has read yet is at the start already.
  if (FolderAccess::MarkListed(open) && lseek(folder, 0, SEEK_SET) < 0) return LastError();
  alignas(8) char buffer[32768];
  for (;;) {
    errno = 0;
    const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastError();
    if (got == 0) return {};
    for (long at = 0; at < got;) {
      // struct linux_dirent64: inode, offset, record length, type, name.
      std::uint64_t inode;
      unsigned short length;
      std::memcpy(&inode, buffer + at, sizeof inode);
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const unsigned char type = static_cast<unsigned char>(buffer[at + 18]);
      take(std::string_view(buffer + at + 19), inode, type);
      at += length;
    }
  }
#else
  errno = 0;
  int descriptor = openat(folder, ".", kFolderFlags);
  DIR* listing = descriptor >= 0 ? fdopendir(descriptor) : nullptr;
  if (listing == nullptr) {
    std::error_code error = LastError();
    if (descriptor >= 0) close(descriptor);
    return error;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    take(std::string_view(entry->d_name), static_cast<std::uint64_t>(entry->d_ino),
         static_cast<unsigned char>(entry->d_type));
  }
  std::error_code error = errno != 0 ? LastError() : std::error_code();
  closedir(listing);
  return error;
#endif
}

}  // namespace

MountFacts MountFactsBelow(const Folder& folder) {
  MountFacts facts;
  const std::optional<std::vector<Mount>> table = MountTable();
  if (!table) return facts;
  for (const Mount& mount : *table) {
    (ListsIdentitiesByName(mount.type) ? facts.listingIdentities : facts.otherDevices)
        .insert(mount.device);
  }
  const std::optional<std::string> place = PlaceOf(FolderAccess::Get(folder));
  if (!place) return facts;
  facts.nothingMountedBelow = true;
  for (const Mount& mount : *table) {
    if (mount.point.size() >= place->size() && mount.point.starts_with(*place)) {
      facts.nothingMountedBelow = false;
    }
  }
  return facts;
}

std::error_code ListFolder(const Folder& folder, std::vector<FolderEntry>& entries,
                           const MountFacts* mounts, const FileIdentity* identity) {
  const int descriptor = FolderAccess::Get(folder);
  entries.clear();
  std::uint64_t device = 0;
  if (identity != nullptr) {
    device = identity->volume;
  } else {
    struct stat folderStatus {};
    errno = 0;
    if (fstat(descriptor, &folderStatus) != 0) return LastError();
    device = static_cast<std::uint64_t>(folderStatus.st_dev);
  }
  bool identitiesListed = ListsFileIdentities(descriptor, device, mounts);
  std::optional<std::set<std::string>> mountedNames;
  if (identitiesListed) mountedNames = MountedNamesIn(descriptor, mounts);
  if (!mountedNames) identitiesListed = false;
  return EachEntry(folder, [&](std::string_view name, std::uint64_t inode, unsigned char type) {
    if (name == "." || name == "..") return;
    FolderEntry listed;
    listed.name = fs::path(std::string(name));
    FileIdentity identity{device, inode};
    bool knowsIdentity = identitiesListed && mountedNames->count(std::string(name)) == 0;
    // The file systems that list identities are the local ones, whose reads of a regular file
    // stop short only at its end.
    listed.readsWhole = knowsIdentity;
    if (type == DT_UNKNOWN) {
      struct stat status;
      if (fstatat(descriptor, listed.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISLNK(status.st_mode)   ? DT_LNK
               : S_ISDIR(status.st_mode) ? DT_DIR
               : S_ISREG(status.st_mode) ? DT_REG
                                         : DT_FIFO;
        identity = FactsFrom(status).identity;
        knowsIdentity = true;
      }
    }
    if (type == DT_REG || type == DT_DIR) {
      listed.kind = type == DT_REG ? FileKind::Regular : FileKind::Directory;
      listed.knowsIdentity = knowsIdentity;
      listed.identity = identity;
    }
    listed.isLink = type == DT_LNK;
    entries.push_back(std::move(listed));
  });
}

}  // namespace larkspan::core::platform
