/*
 * Carries out the file operations with the C library, POSIX calls and std::filesystem, and keeps
 * no state between calls. The functions that take a `reason` write it on failure alone, with the
 * text from MessageOf.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "NativeFile.h"

namespace larkspan::text::platform {
namespace fs = std::filesystem;

std::FILE* OpenFile(const fs::path& path, const char* mode, std::string& reason) {
  // Cleared first so that an old error is not reported; a failure that leaves errno at 0 is given
  // as EIO.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr)
    reason = MessageOf(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
  return file;
}

bool ReplaceWith(const fs::path& replacement, const fs::path& target, std::string& reason) {
  std::error_code ignored;
  auto targetStatus = fs::status(target, ignored);
  // Done before the rename, so that the file has the target's permissions when it takes the name;
  // a failure here does not stop the replacement.
  if (fs::exists(targetStatus)) fs::permissions(replacement, targetStatus.permissions(), ignored);
  std::error_code renameError;
  fs::rename(replacement, target, renameError);
  if (renameError) reason = MessageOf(renameError);
  return !renameError;
}

bool ListFolder(const fs::path& folder,
                const std::function<void(fs::path name, bool isDirectory)>& add,
                std::string& reason) {
  std::error_code error;
  fs::directory_iterator iterator(folder, error);
  // A listing that fails midway has already passed its earlier entries to `add`.
  for (; !error && iterator != fs::directory_iterator(); iterator.increment(error)) {
    std::error_code ignored;
    add(iterator->path().filename(), iterator->is_directory(ignored));
  }
  if (error) reason = MessageOf(error);
  return !error;
}

bool SyncFileSystem(const fs::path& folder) {
  int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
#ifdef __linux__
  bool synced = syncfs(descriptor) == 0;
#else
  sync();
  bool synced = true;
#endif
  close(descriptor);
  return synced;
}

fs::path AbsolutePath(const fs::path& path) {
  return fs::absolute(path);
}

std::string MessageOf(const std::error_code& error) {
  return error.message();
}

}  // namespace larkspan::text::platform
