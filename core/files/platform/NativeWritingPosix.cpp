// Creating a new file, writing it, and writing over or on after an existing one, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

// O_EXCL makes a taken name fail, a dangling link included, so `file` is set only to a file made
// by this call. The umask still narrows the mode: 0666 under 022 gives 0644.
std::error_code CreateNewAt(const Folder& folder, const fs::path& name, File& file,
                            bool ownerOnly) {
  errno = 0;
  int descriptor =
      openat(FolderAccess::Get(folder), name.c_str(),
             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0666);
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  return {};
}

// The mask drops the set-id and sticky bits: 04755 becomes 0755, which the umask may narrow
// further.
std::error_code CreateNewWithModeAt(const Folder& folder, const fs::path& name, File& file,
                                    std::uint32_t mode) {
  errno = 0;
  int descriptor =
      openat(FolderAccess::Get(folder), name.c_str(),
             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode & 0777));
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  return {};
}

std::error_code WriteFully(File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    ssize_t count = write(FileAccess::Get(file), bytes.data(), bytes.size());
    // A call interrupted before it wrote anything is repeated with the same bytes.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return LastError();
    // One write may take only a part: with 4 of 10 bytes taken, the next round offers the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

std::error_code FlushToDisk(File& file) {
  errno = 0;
  return fsync(FileAccess::Get(file)) == 0 ? std::error_code() : LastError();
}

std::error_code OpenToOverwriteAt(const Folder& folder, const fs::path& name, File& target) {
  errno = 0;
  // There is no O_TRUNC, so the old contents last until OverwriteWith. O_NONBLOCK keeps the open
  // from waiting on a pipe that has no reader.
  int descriptor = openat(FolderAccess::Get(folder), name.c_str(),
                          O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  FileAccess::Set(target, descriptor);
  struct stat status;
  if (fstat(descriptor, &status) != 0) return LastError();
  // The kind is read from the open descriptor, not the name, so it is that of the very file to be
  // written. `target` holds the descriptor even when this refuses.
  if (!S_ISREG(status.st_mode)) return std::error_code(EINVAL, std::generic_category());
  return {};
}

std::error_code OverwriteWith(File& target, File& source) {
  errno = 0;
  int from = FileAccess::Get(source);
  if (lseek(from, 0, SEEK_SET) != 0) return LastError();
  std::uint64_t total = 0;
  if (std::error_code error = CopyRest(source, target, total)) return error;
  // Copying 60 bytes over a file of 100 leaves 40 old ones at the end, which are cut here.
  // `target` must come in positioned at its start, as OpenToOverwriteAt leaves it.
  if (ftruncate(FileAccess::Get(target), static_cast<off_t>(total)) != 0) return LastError();
  return FlushToDisk(target);
}

std::error_code OpenToContinueAt(const Folder& folder, const fs::path& name, std::uint64_t keep,
                                 File& file) {
  errno = 0;
  int descriptor =
      openat(FolderAccess::Get(folder), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  FileAccess::Set(file, descriptor);
  // Checked before the cut, so that a refusal leaves the contents as they were.
  if (std::error_code error = RequireOneName(descriptor)) return error;
  if (ftruncate(descriptor, static_cast<off_t>(keep)) != 0) return LastError();
  // ftruncate does not move the offset, still 0 after the open; without this, the next write would
  // go over the kept bytes.
  if (lseek(descriptor, 0, SEEK_END) < 0) return LastError();
  return {};
}

std::error_code SetContents(File& file, std::string_view bytes) {
  errno = 0;
  if (ftruncate(FileAccess::Get(file), 0) != 0) return LastError();
  // After an earlier write of 50 bytes the offset is still 50, and new text written there would
  // follow 50 zero bytes.
  if (lseek(FileAccess::Get(file), 0, SEEK_SET) < 0) return LastError();
  return WriteFully(file, bytes);
}

}  // namespace larkspan::core::platform
