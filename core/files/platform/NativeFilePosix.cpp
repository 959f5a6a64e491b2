/*
 * Implements the file layer on POSIX calls: a Folder or File owns one descriptor, -1 when closed,
 * and names are mostly resolved from an open folder, so that a walk holds its place even if a path
 * above it is renamed. The free functions reach the descriptor through FolderAccess and
 * FileAccess. They report failures through LastError, which reads errno, so no other call may come
 * between a failing call and LastError. Reads and writes share the descriptor's single position;
 * functions that need a certain position seek to it first or rely on the file having just been
 * opened.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/files/platform/NativeFile.h"

namespace larkspan::core::platform {
namespace fs = std::filesystem;

struct FolderAccess {
  static int Get(const Folder& folder) { return folder.descriptor_; }
  static void Set(Folder& folder, int descriptor) {
    // Assigning an empty Folder closes the descriptor held until now; overwriting the number alone
    // would leak it.
    folder = Folder();
    folder.descriptor_ = descriptor;
  }
};

struct FileAccess {
  static int Get(const File& file) { return file.descriptor_; }
  static void Set(File& file, int descriptor) {
    file = File();
    file.descriptor_ = descriptor;
  }
};

namespace {

// A zero errno becomes EIO, because an error_code of value 0 would read as success. Callers clear
// errno first so that an old value is not taken for the new failure.
std::error_code LastError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor out
// of programs started later. Links are followed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  return FileKind::Other;
}

FileFacts FactsFrom(const struct stat& status) {
  FileFacts facts;
  facts.kind = KindOf(status.st_mode);
  // Inode numbers are unique only within one device, so both are needed to tell two files apart.
  facts.identity = {static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino)};
  facts.size = static_cast<std::uint64_t>(status.st_size);
  facts.links = static_cast<std::uint64_t>(status.st_nlink);
  return facts;
}

// Opens the folder `relative` below `start` a piece at a time, each piece shorter than the
// system's limit, so that a path of any length is reached. Takes over `start`.
int OpenInPieces(int start, const fs::path& relative) {
  int current = start;
  std::string piece;
  auto openPiece = [&]() {
    int next = openat(current, piece.c_str(), kFolderFlags);
    // close may change errno, so the reason openat failed is kept across it. The folder before is
    // closed on success and failure alike, which leaves exactly one descriptor, or none, to the
    // caller.
    int saved = errno;
    close(current);
    errno = saved;
    current = next;
    piece.clear();
    return next >= 0;
  };
  for (const fs::path& component : relative) {
    const std::string& name = component.native();
    // An absolute path yields "/" first and a trailing slash yields an empty name; `start` already
    // stands for the root, so neither adds anything.
    if (name.empty() || name == "/") continue;
    // The 1 is the separator, and PATH_MAX counts the terminating null. With a PATH_MAX of 4096
    // and a piece of 4000, a name of 94 makes 4095 and is joined, while one of 95 makes 4096 and
    // starts a new piece.
    if (!piece.empty() && piece.size() + 1 + name.size() >= PATH_MAX) {
      if (!openPiece()) return -1;
    }
    if (!piece.empty()) piece += '/';
    piece += name;
  }
  // Nothing was left to open, as for "/", so `start` itself is the result.
  if (piece.empty()) return current;
  return openPiece() ? current : -1;
}

// Whether the folder's listing gives each regular file's identity as a stat of the file
// would: on these local file systems an entry's inode number is the file's, and a file has
// its folder's device. Elsewhere (network, FUSE and overlay file systems) the two may differ.
bool ListsFileIdentities(int folder) {
#ifdef __linux__
  struct statfs system;
  if (fstatfs(folder, &system) != 0) return false;
  // Unsigned, so that a value above 0x7FFFFFFF, such as 0x9123683E, still matches where f_type is
  // a signed 32-bit long.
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
  // readlink adds no terminating null and cuts a long path without an error, so a full buffer
  // counts as an unknown path.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  // With the separator, "/data/" is no prefix of "/database"; the root already ends in one.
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
      // Each round drops one field with its space: four rounds turn "36 35 98:0 /src /data/a rw"
      // into "/data/a rw". Without a space, npos + 1 wraps to 0 and nothing is dropped.
      rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));
    }
    std::string point;
    for (std::size_t i = 0; i < rest.size() && rest[i] != ' ' && rest[i] != '\n'; ++i) {
      if (rest[i] == '\\' && i + 3 < rest.size()) {
        // Three octal digits make one byte: \040 is 0 * 64 + 4 * 8 + 0 = 32, a space.
        point += static_cast<char>((rest[i + 1] - '0') * 64 + (rest[i + 2] - '0') * 8 +
                                   (rest[i + 3] - '0'));
        i += 3;
      } else {
        point += rest[i];
      }
    }
    // Only direct children count: for "/srv/", the point "/srv/a" gives "a", while "/srv/a/b"
    // belongs to a deeper folder's listing.
    if (point.size() > path.size() && point.starts_with(path) &&
        point.find('/', path.size()) == std::string::npos) {
      names.insert(point.substr(path.size()));
    }
  }
  // getline allocates this one buffer and reuses it for each line, so it is freed once, after the
  // loop.
  std::free(line);
  std::fclose(table);
  return names;
#else
  (void)folder;
  return std::nullopt;
#endif
}

}  // namespace

Folder::~Folder() {
  if (descriptor_ >= 0) close(descriptor_);
}
// The source is left at -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
Folder::Folder(Folder&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}
bool Folder::isOpen() const {
  return descriptor_ >= 0;
}

File::~File() {
  Close();
}
File::File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}
bool File::isOpen() const {
  return descriptor_ >= 0;
}
void File::Close() {
  // The member is set to -1 before the close, so a second Close, or the destructor, cannot close a
  // number the system has since given to another file.
  if (descriptor_ >= 0) close(std::exchange(descriptor_, -1));
}

std::error_code OpenFolder(const fs::path& path, Folder& folder) {
  errno = 0;
  int descriptor = -1;
  // Strictly less, as PATH_MAX includes the terminating null. A longer path is walked from the
  // root or the working folder, which OpenInPieces then closes.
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
  // OpenInPieces closes its start, so it gets a duplicate and `parent` stays open. A leading "/"
  // is skipped there, so "/a/b" opens a/b below `parent`, and an empty path gives the duplicate
  // itself.
  int start = fcntl(FolderAccess::Get(parent), F_DUPFD_CLOEXEC, 0);
  int descriptor = start >= 0 ? OpenInPieces(start, relative) : -1;
  if (descriptor < 0) return LastError();
  FolderAccess::Set(folder, descriptor);
  return {};
}

std::error_code OpenParentFolder(const Folder& folder, Folder& parent) {
  errno = 0;
  // This is the parent of the folder actually open, even if a link led to it. At the root, ".." is
  // the root again, so a climb must compare identities to know when to stop.
  int descriptor = openat(FolderAccess::Get(folder), "..", kFolderFlags);
  if (descriptor < 0) return LastError();
  FolderAccess::Set(parent, descriptor);
  return {};
}

std::error_code FolderFactsOf(const Folder& folder, FileFacts& facts) {
  struct stat status;
  errno = 0;
  if (fstat(FolderAccess::Get(folder), &status) != 0) return LastError();
  facts = FactsFrom(status);
  return {};
}

std::error_code ListFolder(const Folder& folder, std::vector<FolderEntry>& entries) {
  errno = 0;
  // closedir closes the descriptor that fdopendir took over, so `folder` must not lend its own. A
  // duplicate would share the read position; a fresh open starts at the first entry each time.
  int descriptor = openat(FolderAccess::Get(folder), ".", kFolderFlags);
  DIR* listing = descriptor >= 0 ? fdopendir(descriptor) : nullptr;
  if (listing == nullptr) {
    std::error_code error = LastError();
    // When fdopendir fails, the descriptor still belongs to this function. The error was taken
    // before this close could change errno.
    if (descriptor >= 0) close(descriptor);
    return error;
  }
  entries.clear();
  struct stat folderStatus {};
  bool identitiesListed = fstat(descriptor, &folderStatus) == 0 && ListsFileIdentities(descriptor);
  std::optional<std::set<std::string>> mountedNames;
  if (identitiesListed) mountedNames = MountedNamesIn(descriptor);
  // Without the mount table a covered file could pass for the one mounted on it, so no listed
  // inode number is used then.
  if (!mountedNames) identitiesListed = false;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared before each call
    // tells them apart after the loop. On failure, the entries read so far stay in `entries`.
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
    // Some file systems leave the type out of the listing, so the entry is asked itself, without
    // following a link. If that fails too, for instance because the entry is gone, it is listed
    // with its default kind.
    if (type == DT_UNKNOWN) {
      struct stat status;
      if (fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        // DT_FIFO here stands for whatever is neither link, folder nor regular file; the code
        // below treats all such types alike.
        type = S_ISLNK(status.st_mode)   ? DT_LNK
               : S_ISDIR(status.st_mode) ? DT_DIR
               : S_ISREG(status.st_mode) ? DT_REG
                                         : DT_FIFO;
        identity = FactsFrom(status).identity;
        // This identity comes from the name itself, so it holds even where the listing's inode
        // numbers do not, as under a mount.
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

namespace {

// What `name` inside `folder` is, as fstatat with `flags` tells it; a missing name is Missing.
std::error_code FactsOfName(const Folder& folder, const fs::path& name, int flags,
                            FileFacts& facts) {
  struct stat status;
  errno = 0;
  if (fstatat(FolderAccess::Get(folder), name.c_str(), &status, flags) != 0) {
    // Only ENOENT counts as missing; other failures, such as a denied search, stay errors so that
    // they are not mistaken for a free name.
    if (errno == ENOENT) {
      facts = FileFacts();
      return {};
    }
    return LastError();
  }
  facts = FactsFrom(status);
  return {};
}

}  // namespace

// Links are followed, so one that leads nowhere counts as missing here, while OwnFactsAt reports
// the link itself as Other.
std::error_code FactsAt(const Folder& folder, const fs::path& name, FileFacts& facts) {
  return FactsOfName(folder, name, 0, facts);
}

std::error_code CopyTimesAndModeAt(const Folder& folder, const fs::path& name,
                                   const fs::path& from) {
  errno = 0;
  struct stat source;
  if (stat(from.c_str(), &source) != 0) return LastError();
  // The file is checked and changed through one descriptor, so the name cannot come to mean
  // another file in between. O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO from holding
  // up the open.
  int descriptor = openat(FolderAccess::Get(folder), name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  struct stat target;
  std::error_code error;
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (fstat(descriptor, &target) != 0) {
    // Times and mode belong to the file, not the name, so with a second hard link the change would
    // show there too. EMLINK also reports a target that is not a regular file.
    error = LastError();
  } else if (!S_ISREG(target.st_mode) || target.st_nlink != 1) {
    // The mask passes on only the read, write and execute bits: a source mode of 04755 gives 0755,
    // without the set-user-ID bit.
    error = std::error_code(EMLINK, std::generic_category());
  } else if (futimens(descriptor, times) != 0 || fchmod(descriptor, source.st_mode & 0777) != 0) {
    error = LastError();
  }
  close(descriptor);
  return error;
}

std::error_code FactsOfFile(File& file, FileFacts& facts) {
  struct stat status;
  errno = 0;
  if (fstat(FileAccess::Get(file), &status) != 0) return LastError();
  facts = FactsFrom(status);
  return {};
}

std::error_code RemoveFolderAt(const Folder& folder, const fs::path& name) {
  errno = 0;
  // AT_REMOVEDIR makes this an rmdir, which fails on a folder that still has entries.
  return unlinkat(FolderAccess::Get(folder), name.c_str(), AT_REMOVEDIR) == 0 ? std::error_code()
                                                                              : LastError();
}

std::error_code CreateFolderAt(const Folder& folder, const fs::path& name) {
  errno = 0;
  // The umask narrows 0777, so 022 gives 0755. An existing name fails with EEXIST.
  return mkdirat(FolderAccess::Get(folder), name.c_str(), 0777) == 0 ? std::error_code()
                                                                     : LastError();
}

std::error_code OwnFactsAt(const Folder& folder, const fs::path& name, FileFacts& facts) {
  return FactsOfName(folder, name, AT_SYMLINK_NOFOLLOW, facts);
}

std::error_code FinalFolderOf(const Folder& folder, Folder& final) {
  errno = 0;
  // An open descriptor already refers to the folder that any links led to, so a duplicate is the
  // final folder.
  int descriptor = fcntl(FolderAccess::Get(folder), F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return LastError();
  FolderAccess::Set(final, descriptor);
  return {};
}

// Follows a chain of links one hop at a time, keeping the folder of the current name open, because
// a relative target counts from the folder that holds the link. If "a" points to "sub/b" and that
// to "../c", the first hop opens sub with the name b, the second its parent with the name c.
std::error_code ResolveLinkAt(const Folder& folder, const fs::path& name, Folder& targetFolder,
                              fs::path& targetName) {
  Folder current;
  if (std::error_code error = OpenFolderAt(folder, ".", current)) return error;
  fs::path currentName = name;
  // The system's own limit on a chain of links.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status;
    errno = 0;
    if (fstatat(FolderAccess::Get(current), currentName.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !S_ISLNK(status.st_mode)) {
      // A name that cannot be examined ends the chain too, without an error: the caller then gets
      // the folder and name where a dangling link's target would be.
      targetFolder = std::move(current);
      targetName = currentName;
      return {};
    }
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    ssize_t length =
        readlinkat(FolderAccess::Get(current), currentName.c_str(), target.data(), target.size());
    if (length < 0) return LastError();
    target.resize(static_cast<std::size_t>(length));
    fs::path targetPath(target);
    fs::path parent = targetPath.parent_path();
    Folder next;
    std::error_code error;
    if (targetPath.is_absolute()) {
      error = OpenFolder(parent.empty() ? fs::path("/") : parent, next);
    } else {
      // A bare target such as "b" has no parent path and lies in the same folder, opened again as
      // ".".
      error = OpenFolderAt(current, parent.empty() ? fs::path(".") : parent, next);
    }
    if (error) return error;
    current = std::move(next);
    currentName = targetPath.filename();
  }
  // A loop, such as two links pointing to each other, ends here instead of running on.
  return std::error_code(ELOOP, std::generic_category());
}

std::error_code OpenForReadingAt(const Folder& folder, const fs::path& name, File& file,
                                 FileFacts& facts) {
  errno = 0;
  // O_NONBLOCK lets the open return at once on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. Anything can be opened this way, so the caller
  // learns the kind from `facts`.
  int descriptor =
      openat(FolderAccess::Get(folder), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  struct stat status;
  if (fstat(descriptor, &status) != 0) return LastError();
  facts = FactsFrom(status);
  return {};
}

// A single read may return less than asked, so it repeats until the buffer is full or the file
// ends. Success with `got` below `size` therefore means the end of the file; after an error `got`
// still counts the bytes received.
std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    errno = 0;
    ssize_t count = read(FileAccess::Get(file), into + got, size - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return LastError();
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  return {};
}

std::error_code CreateNewAt(const Folder& folder, const fs::path& name, File& file,
                            bool ownerOnly) {
  errno = 0;
  // O_EXCL fails if the name exists, even as a dangling link. The mode applies from the moment of
  // creation, so with `ownerOnly` there is no interval in which other users could open the file.
  int descriptor =
      openat(FolderAccess::Get(folder), name.c_str(),
             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0666);
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  return {};
}

std::error_code WriteFully(File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    ssize_t count = write(FileAccess::Get(file), bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // A write of 0 bytes is treated as a failure, as the loop would otherwise never end; errno is
    // then still 0 and LastError gives EIO.
    if (count <= 0) return LastError();
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

std::error_code FlushToDisk(File& file) {
  errno = 0;
  return fsync(FileAccess::Get(file)) == 0 ? std::error_code() : LastError();
}

// Nothing here stops the replacement: each property that cannot be carried over adds a line to
// `notKept`, and the rest are still tried.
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
    // Noted before the close, which could change errno.
    note("owner, group, permissions and extended attributes", errno);
    if (original >= 0) close(original);
    return;
  }
  int target = FileAccess::Get(replacement);
  struct stat current;
  bool sameOwner = fstat(target, &current) == 0 && current.st_uid == status.st_uid &&
                   current.st_gid == status.st_gid;
  // Skipped when nothing would change, since ordinary users may not give files away and needless
  // calls could fail. If fstat failed, the owner is unknown and the change is tried.
  if (!sameOwner && fchown(target, status.st_uid, status.st_gid) != 0) {
    note("owner and group", errno);
  }
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (fchmod(target, status.st_mode & 07777) != 0) note("permissions", errno);
#ifdef __linux__
  std::string names;
  // A size of 0 only asks how much room the names need; the second call fetches them.
  ssize_t length = flistxattr(original, nullptr, 0);
  if (length > 0) {
    names.resize(static_cast<std::size_t>(length));
    length = flistxattr(original, names.data(), names.size());
  }
  // A file system without extended attributes has none to lose, so ENOTSUP is not noted.
  if (length < 0 && errno != ENOTSUP) note("extended attributes", errno);
  std::string value;
  for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);) {
    const char* attribute = names.c_str() + at;
    // The names lie end to end, each with its null: for "user.a" and "user.bc", `at` goes from 0
    // to 7 to 15, the whole length, and the loop stops.
    at += std::char_traits<char>::length(attribute) + 1;
    ssize_t size = fgetxattr(original, attribute, nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      // The size is taken again from this call, as the value may have shrunk since the first. A
      // size of 0 is a valid, empty value and is still copied.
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

std::error_code ReplaceAt(const Folder& folder, const fs::path& from, const fs::path& to,
                          std::string&) {
  errno = 0;
  int descriptor = FolderAccess::Get(folder);
  // Both names lie in the one folder, and the rename is a single step: whoever opens `to` finds
  // either the old file or the new one, never a part.
  return renameat(descriptor, from.c_str(), descriptor, to.c_str()) == 0 ? std::error_code()
                                                                         : LastError();
}

// A rename either happens or leaves both files as they were.
bool KeepsReplacement(std::error_code) {
  return false;
}

std::error_code OpenToOverwriteAt(const Folder& folder, const fs::path& name, File& target) {
  errno = 0;
  // Without O_TRUNC the old contents stay until OverwriteWith writes over them.
  int descriptor = openat(FolderAccess::Get(folder), name.c_str(),
                          O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  FileAccess::Set(target, descriptor);
  struct stat status;
  if (fstat(descriptor, &status) != 0) return LastError();
  if (!S_ISREG(status.st_mode)) return std::error_code(EINVAL, std::generic_category());
  return {};
}

// Expects `target` at position 0, as OpenToOverwriteAt leaves it; only `source` is rewound. The
// contents are written first and the tail cut after: 4 bytes over an old 10 leave 6 stale ones,
// which ftruncate(4) removes. A failure midway leaves `target` with a new beginning and an old
// rest.
std::error_code OverwriteWith(File& target, File& source) {
  errno = 0;
  int from = FileAccess::Get(source);
  if (lseek(from, 0, SEEK_SET) != 0) return LastError();
  std::uint64_t total = 0;
  if (std::error_code error = CopyRest(source, target, total)) return error;
  if (ftruncate(FileAccess::Get(target), static_cast<off_t>(total)) != 0) return LastError();
  return FlushToDisk(target);
}

bool IsMountPointAt(const Folder& folder, const fs::path& name) {
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
  struct statx facts;
  if (statx(FolderAccess::Get(folder), name.c_str(), AT_STATX_DONT_SYNC, 0, &facts) != 0) {
    return false;
  }
  // The mask tells which attributes the kernel can report; an unsupported one counts as no mount
  // point, as does a failed statx.
  return (facts.stx_attributes_mask & facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  (void)folder;
  (void)name;
  return false;
#endif
}

std::error_code RemoveAt(const Folder& folder, const fs::path& name) {
  errno = 0;
  // Without AT_REMOVEDIR this removes a file's name, and for a link the link itself, not its
  // target.
  return unlinkat(FolderAccess::Get(folder), name.c_str(), 0) == 0 ? std::error_code()
                                                                   : LastError();
}

std::error_code CopyFileTimes(const fs::path& from, const fs::path& to) {
  struct stat status;
  if (stat(from.c_str(), &status) != 0) return LastError();
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  // The flag 0 follows a link at `to`, as stat did at `from`.
  if (utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) return LastError();
  return {};
}

namespace {

// Whether the open file is a regular file with one name: a file the tool keeps for itself,
// which a second name (a hard link) could show to anyone elsewhere.
std::error_code RequireOneName(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return LastError();
  // A count of 0, for a file deleted after it was opened, is refused as well.
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
    return std::error_code(EMLINK, std::generic_category());
  }
  return {};
}

}  // namespace

std::error_code OpenToContinueAt(const Folder& folder, const fs::path& name, std::uint64_t keep,
                                 File& file) {
  errno = 0;
  int descriptor =
      openat(FolderAccess::Get(folder), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  // Checked before the cut, so a file that is refused keeps its contents.
  if (std::error_code error = RequireOneName(descriptor)) return error;
  if (ftruncate(descriptor, static_cast<off_t>(keep)) != 0) return LastError();
  // ftruncate does not move the position, which is still 0 after the open. With 500 bytes and a
  // `keep` of 300, the next write goes to 300. A `keep` beyond the end would lengthen the file
  // with zero bytes.
  if (lseek(descriptor, 0, SEEK_END) < 0) return LastError();
  return {};
}

std::error_code OpenSharedAt(const Folder& folder, const fs::path& name, File& file) {
  errno = 0;
  // Without O_EXCL or O_TRUNC, several processes can open the same file, whoever creates it, and
  // its contents are left alone.
  int descriptor = openat(FolderAccess::Get(folder), name.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  return RequireOneName(descriptor);
}

// Never waits: success with `taken` false means that someone else holds the lock. The lock belongs
// to this opening of the file, so a second opening in the same process is also refused, and
// closing the file gives it up.
std::error_code TryLockExclusive(File& file, bool& taken) {
  taken = false;
  for (;;) {
    errno = 0;
    if (flock(FileAccess::Get(file), LOCK_EX | LOCK_NB) == 0) {
      taken = true;
      return {};
    }
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return {};
    return LastError();
  }
}

std::error_code SetContents(File& file, std::string_view bytes) {
  errno = 0;
  if (ftruncate(FileAccess::Get(file), 0) != 0) return LastError();
  // Without the seek, a position of 20 left by earlier use would put 20 zero bytes before the new
  // contents.
  if (lseek(FileAccess::Get(file), 0, SEEK_SET) < 0) return LastError();
  return WriteFully(file, bytes);
}

std::error_code ReadAt(File& file, std::uint64_t offset, char* into, std::size_t size,
                       std::size_t& got) {
  errno = 0;
  // Moves the shared position, so a later ReadFully goes on after these bytes. An offset past the
  // end is no error and gives a `got` of 0.
  if (lseek(FileAccess::Get(file), static_cast<off_t>(offset), SEEK_SET) < 0) return LastError();
  return ReadFully(file, into, size, got);
}

std::uint64_t CurrentProcessId() {
  return static_cast<std::uint64_t>(getpid());
}

std::error_code SyncFileSystem(const fs::path& path) {
  Folder folder;
  if (std::error_code error = OpenFolder(path, folder)) return error;
#ifdef __linux__
  errno = 0;
  // Flushes only the file system that holds the folder, where sync covers them all.
  if (syncfs(FolderAccess::Get(folder)) != 0) return LastError();
#else
  sync();
#endif
  return {};
}

bool IsMissing(const std::error_code& error) {
  // ENOTDIR counts too: if "a" is a file, "a/b" cannot exist.
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

fs::path AbsolutePath(const fs::path& path) {
  return fs::absolute(path);
}

std::string MessageOf(const std::error_code& error) {
  return error.message();
}

}  // namespace larkspan::core::platform
