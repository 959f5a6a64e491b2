// unsynced-fs: a FUSE file system over a backing folder that loses, on a simulated power cut, every
// write that was not made durable.
//
// Names, folders, modes, owners and times go to the backing folder at once; the data written
// to a file stays in memory, one image per backing inode (so that it follows renames), until
// fsync or fdatasync of that file writes it to the backing file and syncs it. A power cut
// drops every image, so each file is left as its last synced data (a file created and never
// synced is empty), and every operation after it fails with EIO. A clean unmount writes the
// images out, as a clean shutdown would.
//
//   unsynced-fs BACKING MOUNTPOINT [--cut-at N] [--count-file FILE] [--trace] [FUSE options]
//
// BACKING may be MOUNTPOINT itself: it is opened before the mount covers it. The cut comes at
// the N-th mutating operation (create, mknod, mkdir, write, truncate or an open that empties
// the file, rename, unlink, rmdir, link, symlink, fsync, fsyncdir), which fails with EIO and is
// not carried out, or on SIGUSR1 (from the next operation on, or at unmount).
// At unmount the number of mutating operations seen goes to FILE, so that a test can spread
// its cut points over a whole run; --trace prints each one with its number and path. Runs in
// the foreground with one thread.
#define FUSE_USE_VERSION 35
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using InodeKey = std::pair<dev_t, ino_t>;

// What a file holds as far as its readers know, while that differs from the backing file.
struct Unsynced {
  int descriptor = -1;  // the backing file, to write the image out at unmount
  std::string bytes;
};

struct State {
  int root = -1;
  long long operations = 0;
  long long cutAt = 0;  // 0: only on SIGUSR1
  std::string countFile;
  bool trace = false;
  bool cut = false;
  std::map<InodeKey, Unsynced> unsynced;
  std::map<InodeKey, int> openHandles;
};

State state;
volatile std::sig_atomic_t cutAsked = 0;

void AskForCut(int) {
  cutAsked = 1;
}

const char* Relative(const char* path) {
  return path[1] == '\0' ? "." : path + 1;
}

InodeKey KeyOf(const struct stat& facts) {
  return {facts.st_dev, facts.st_ino};
}

void Forget(const InodeKey& key) {
  auto found = state.unsynced.find(key);
  if (found == state.unsynced.end()) return;
  close(found->second.descriptor);
  state.unsynced.erase(found);
}

void CutPower() {
  while (!state.unsynced.empty()) Forget(state.unsynced.begin()->first);
  state.cut = true;
  std::fprintf(stderr, "unsynced-fs: power cut after %lld mutating operations\n", state.operations);
}

// Every operation starts here; EIO once the power is cut.
int Powered() {
  if (cutAsked && !state.cut) CutPower();
  return state.cut ? -EIO : 0;
}

// A mutating operation: counted, and the one that cuts the power when its number comes up.
int Mutating(const char* operation, const char* path) {
  if (int error = Powered()) return error;
  ++state.operations;
  if (state.trace) {
    std::fprintf(stderr, "unsynced-fs: %lld %s %s\n", state.operations, operation,
                 path ? path : "");
  }
  if (state.cutAt > 0 && state.operations == state.cutAt) {
    CutPower();
    return -EIO;
  }
  return 0;
}

int Failed() {
  return -errno;
}

bool WriteAllAt(int descriptor, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t count =
        pwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0;
}

// The image of an open file, read from the backing file the first time its data changes.
Unsynced* ImageOf(int descriptor, const struct stat& facts) {
  auto found = state.unsynced.find(KeyOf(facts));
  if (found != state.unsynced.end()) return &found->second;
  std::string bytes(static_cast<std::size_t>(facts.st_size), '\0');
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t count =
        pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return nullptr;
    if (count == 0) {
      bytes.resize(done);
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  int writable = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (writable < 0) return nullptr;
  Unsynced& image = state.unsynced[KeyOf(facts)];
  image.descriptor = writable;
  image.bytes = std::move(bytes);
  return &image;
}

// A name about to go away: its file's image goes with its last name and last handle.
void ForgetIfLastName(const char* path) {
  struct stat facts;
  if (fstatat(state.root, Relative(path), &facts, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISREG(facts.st_mode) && facts.st_nlink <= 1 && state.openHandles[KeyOf(facts)] == 0) {
    Forget(KeyOf(facts));
  }
}

void ShowImageSize(struct stat* facts) {
  if (!S_ISREG(facts->st_mode)) return;
  auto found = state.unsynced.find(KeyOf(*facts));
  if (found == state.unsynced.end()) return;
  facts->st_size = static_cast<off_t>(found->second.bytes.size());
  facts->st_blocks = (facts->st_size + 511) / 512;
}

void* Init(struct fuse_conn_info*, struct fuse_config* config) {
  // The backing inode numbers, no caching of names or attributes, and an unlinked file that is
  // still open really unlinked (not renamed to a hidden name).
  config->use_ino = 1;
  config->hard_remove = 1;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  return nullptr;
}

void Destroy(void*) {
  if (cutAsked && !state.cut) CutPower();
  for (auto& [key, image] : state.unsynced) {
    if (!WriteAllAt(image.descriptor, image.bytes) || fsync(image.descriptor) != 0) {
      std::perror("unsynced-fs: writing out at unmount");
    }
  }
  while (!state.unsynced.empty()) Forget(state.unsynced.begin()->first);
  if (!state.countFile.empty()) {
    if (FILE* out = std::fopen(state.countFile.c_str(), "w")) {
      std::fprintf(out, "%lld\n", state.operations);
      std::fclose(out);
    }
  }
}

int GetAttr(const char* path, struct stat* facts, struct fuse_file_info* info) {
  if (int error = Powered()) return error;
  int result = info ? fstat(static_cast<int>(info->fh), facts)
                    : fstatat(state.root, Relative(path), facts, AT_SYMLINK_NOFOLLOW);
  if (result != 0) return Failed();
  ShowImageSize(facts);
  return 0;
}

int Access(const char* path, int mode) {
  if (int error = Powered()) return error;
  return faccessat(state.root, Relative(path), mode, 0) == 0 ? 0 : Failed();
}

int ReadLink(const char* path, char* buffer, size_t size) {
  if (int error = Powered()) return error;
  ssize_t length = readlinkat(state.root, Relative(path), buffer, size - 1);
  if (length < 0) return Failed();
  buffer[length] = '\0';
  return 0;
}

int OpenDir(const char* path, struct fuse_file_info* info) {
  if (int error = Powered()) return error;
  int descriptor = openat(state.root, Relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return Failed();
  info->fh = static_cast<uint64_t>(descriptor);
  return 0;
}

int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info* info,
            enum fuse_readdir_flags) {
  if (int error = Powered()) return error;
  int descriptor = dup(static_cast<int>(info->fh));
  if (descriptor < 0) return Failed();
  DIR* folder = fdopendir(descriptor);
  if (!folder) {
    close(descriptor);
    return Failed();
  }
  rewinddir(folder);
  while (struct dirent* entry = readdir(folder)) {
    struct stat facts {};
    facts.st_ino = entry->d_ino;
    facts.st_mode = static_cast<mode_t>(entry->d_type) << 12;
    if (fill(buffer, entry->d_name, &facts, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  closedir(folder);
  return 0;
}

int ReleaseDir(const char*, struct fuse_file_info* info) {
  close(static_cast<int>(info->fh));
  return 0;
}

int FsyncDir(const char* path, int datasync, struct fuse_file_info* info) {
  if (int error = Mutating("fsyncdir", path)) return error;
  int descriptor = static_cast<int>(info->fh);
  return (datasync ? fdatasync(descriptor) : fsync(descriptor)) == 0 ? 0 : Failed();
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
  if (int error = Mutating("mknod", path)) return error;
  return mknodat(state.root, Relative(path), mode, device) == 0 ? 0 : Failed();
}

int MakeDir(const char* path, mode_t mode) {
  if (int error = Mutating("mkdir", path)) return error;
  return mkdirat(state.root, Relative(path), mode) == 0 ? 0 : Failed();
}

int Unlink(const char* path) {
  if (int error = Mutating("unlink", path)) return error;
  ForgetIfLastName(path);
  return unlinkat(state.root, Relative(path), 0) == 0 ? 0 : Failed();
}

int RemoveDir(const char* path) {
  if (int error = Mutating("rmdir", path)) return error;
  return unlinkat(state.root, Relative(path), AT_REMOVEDIR) == 0 ? 0 : Failed();
}

int SymLink(const char* target, const char* path) {
  if (int error = Mutating("symlink", path)) return error;
  return symlinkat(target, state.root, Relative(path)) == 0 ? 0 : Failed();
}

int Rename(const char* from, const char* to, unsigned int flags) {
  if (int error = Mutating("rename", from)) return error;
  if (!(flags & RENAME_EXCHANGE)) ForgetIfLastName(to);
  return renameat2(state.root, Relative(from), state.root, Relative(to), flags) == 0 ? 0 : Failed();
}

int Link(const char* from, const char* to) {
  if (int error = Mutating("link", from)) return error;
  return linkat(state.root, Relative(from), state.root, Relative(to), 0) == 0 ? 0 : Failed();
}

int ChangeMode(const char* path, mode_t mode, struct fuse_file_info* info) {
  if (int error = Powered()) return error;
  int result = info ? fchmod(static_cast<int>(info->fh), mode)
                    : fchmodat(state.root, Relative(path), mode, 0);
  return result == 0 ? 0 : Failed();
}

int ChangeOwner(const char* path, uid_t owner, gid_t group, struct fuse_file_info* info) {
  if (int error = Powered()) return error;
  int result = info ? fchown(static_cast<int>(info->fh), owner, group)
                    : fchownat(state.root, Relative(path), owner, group, AT_SYMLINK_NOFOLLOW);
  return result == 0 ? 0 : Failed();
}

int SetTimes(const char* path, const struct timespec times[2], struct fuse_file_info* info) {
  if (int error = Powered()) return error;
  int result = info ? futimens(static_cast<int>(info->fh), times)
                    : utimensat(state.root, Relative(path), times, AT_SYMLINK_NOFOLLOW);
  return result == 0 ? 0 : Failed();
}

// Emptying a file is a change of its size, which the backing folder takes at once; any other
// size is a change of its data, kept in memory.
int Resize(int descriptor, off_t size) {
  struct stat facts;
  if (fstat(descriptor, &facts) != 0) return Failed();
  if (size == 0) {
    Forget(KeyOf(facts));
    return ftruncate(descriptor, 0) == 0 ? 0 : Failed();
  }
  Unsynced* image = ImageOf(descriptor, facts);
  if (!image) return Failed();
  image->bytes.resize(static_cast<std::size_t>(size), '\0');
  return 0;
}

int Truncate(const char* path, off_t size, struct fuse_file_info* info) {
  if (int error = Mutating("truncate", path)) return error;
  if (info) return Resize(static_cast<int>(info->fh), size);
  int descriptor = openat(state.root, Relative(path), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return Failed();
  int result = Resize(descriptor, size);
  close(descriptor);
  return result;
}

// Backing files are opened for reading and writing whatever the caller asked: fsync through
// any handle writes the file's image out. Appending is done by the image, at the offset the
// kernel gives.
int OpenBacking(const char* path, int flags, mode_t mode, struct fuse_file_info* info) {
  flags &= ~(O_ACCMODE | O_APPEND | O_TRUNC);
  int descriptor = openat(state.root, Relative(path), flags | O_RDWR | O_CLOEXEC, mode);
  if (descriptor < 0 && errno == EISDIR) {
    descriptor = openat(state.root, Relative(path), flags | O_RDONLY | O_CLOEXEC, mode);
  }
  if (descriptor < 0) return Failed();
  struct stat facts;
  if (fstat(descriptor, &facts) != 0) {
    int error = Failed();
    close(descriptor);
    return error;
  }
  info->fh = static_cast<uint64_t>(descriptor);
  ++state.openHandles[KeyOf(facts)];
  return 0;
}

int Open(const char* path, struct fuse_file_info* info) {
  if (int error = (info->flags & O_TRUNC) ? Mutating("open-truncate", path) : Powered())
    return error;
  if (int error = OpenBacking(path, info->flags, 0, info)) return error;
  return (info->flags & O_TRUNC) ? Resize(static_cast<int>(info->fh), 0) : 0;
}

int Create(const char* path, mode_t mode, struct fuse_file_info* info) {
  if (int error = Mutating("create", path)) return error;
  return OpenBacking(path, info->flags, mode, info);
}

int Read(const char*, char* buffer, size_t size, off_t offset, struct fuse_file_info* info) {
  if (int error = Powered()) return error;
  int descriptor = static_cast<int>(info->fh);
  struct stat facts;
  if (fstat(descriptor, &facts) != 0) return Failed();
  auto found = state.unsynced.find(KeyOf(facts));
  if (found == state.unsynced.end()) {
    ssize_t count = pread(descriptor, buffer, size, offset);
    return count < 0 ? Failed() : static_cast<int>(count);
  }
  const std::string& bytes = found->second.bytes;
  if (static_cast<std::size_t>(offset) >= bytes.size()) return 0;
  std::size_t count = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, count);
  return static_cast<int>(count);
}

int Write(const char* path, const char* buffer, size_t size, off_t offset,
          struct fuse_file_info* info) {
  if (int error = Mutating("write", path)) return error;
  int descriptor = static_cast<int>(info->fh);
  struct stat facts;
  if (fstat(descriptor, &facts) != 0) return Failed();
  Unsynced* image = ImageOf(descriptor, facts);
  if (!image) return Failed();
  std::size_t end = static_cast<std::size_t>(offset) + size;
  if (image->bytes.size() < end) image->bytes.resize(end, '\0');
  std::memcpy(image->bytes.data() + offset, buffer, size);
  return static_cast<int>(size);
}

int Fsync(const char* path, int datasync, struct fuse_file_info* info) {
  if (int error = Mutating("fsync", path)) return error;
  int descriptor = static_cast<int>(info->fh);
  struct stat facts;
  if (fstat(descriptor, &facts) != 0) return Failed();
  auto found = state.unsynced.find(KeyOf(facts));
  if (found != state.unsynced.end()) {
    if (!WriteAllAt(descriptor, found->second.bytes)) return Failed();
    Forget(KeyOf(facts));
  }
  return (datasync ? fdatasync(descriptor) : fsync(descriptor)) == 0 ? 0 : Failed();
}

int Flush(const char*, struct fuse_file_info*) {
  return Powered();
}

int Release(const char*, struct fuse_file_info* info) {
  int descriptor = static_cast<int>(info->fh);
  struct stat facts;
  if (fstat(descriptor, &facts) == 0) {
    InodeKey key = KeyOf(facts);
    if (--state.openHandles[key] <= 0) {
      state.openHandles.erase(key);
      if (facts.st_nlink == 0) Forget(key);
    }
  }
  close(descriptor);
  return 0;
}

int StatFs(const char*, struct statvfs* facts) {
  if (int error = Powered()) return error;
  return fstatvfs(state.root, facts) == 0 ? 0 : Failed();
}

struct fuse_operations Operations() {
  struct fuse_operations operations {};
  operations.init = Init;
  operations.destroy = Destroy;
  operations.getattr = GetAttr;
  operations.access = Access;
  operations.readlink = ReadLink;
  operations.opendir = OpenDir;
  operations.readdir = ReadDir;
  operations.releasedir = ReleaseDir;
  operations.fsyncdir = FsyncDir;
  operations.mknod = MakeNode;
  operations.mkdir = MakeDir;
  operations.unlink = Unlink;
  operations.rmdir = RemoveDir;
  operations.symlink = SymLink;
  operations.rename = Rename;
  operations.link = Link;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
  operations.utimens = SetTimes;
  operations.truncate = Truncate;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.fsync = Fsync;
  operations.flush = Flush;
  operations.release = Release;
  operations.statfs = StatFs;
  return operations;
}

int Usage() {
  std::fprintf(stderr,
               "usage: unsynced-fs BACKING MOUNTPOINT [--cut-at N] [--count-file FILE] [--trace] "
               "[FUSE options]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::vector<char*> fuseArguments{argv[0],
                                   argv[2],
                                   const_cast<char*>("-f"),
                                   const_cast<char*>("-s"),
                                   const_cast<char*>("-o"),
                                   const_cast<char*>("fsname=unsynced-fs,subtype=unsynced-fs")};
  for (int i = 3; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--trace") {
      state.trace = true;
    } else if ((argument == "--cut-at" || argument == "--count-file") && i + 1 < argc) {
      if (argument == "--cut-at") {
        char* end = nullptr;
        state.cutAt = std::strtoll(argv[++i], &end, 10);
        if (*end != '\0' || state.cutAt <= 0) return Usage();
      } else {
        state.countFile = argv[++i];
      }
    } else {
      fuseArguments.push_back(argv[i]);
    }
  }
  state.root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state.root < 0) {
    std::fprintf(stderr, "unsynced-fs: cannot open '%s': %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = AskForCut;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  struct fuse_operations operations = Operations();
  return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations,
                   nullptr);
}
