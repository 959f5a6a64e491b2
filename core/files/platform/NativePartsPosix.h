// What the POSIX files of the platform layer share: the descriptors behind a Folder and a File,
// the last error, and the facts of a stat. Not for use outside core/files/platform.
#pragma once

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "core/files/platform/NativeFile.h"

namespace larkspan::core::platform {

struct FolderAccess {
  static int Get(const Folder& folder) { return folder.descriptor_; }
  static void Set(Folder& folder, int descriptor) {
    folder = Folder();
    folder.descriptor_ = descriptor;
  }
  // Whether a listing read the descriptor before; from now on one has.
  static bool MarkListed(const Folder& folder) { return std::exchange(folder.listed_, true); }
};

struct FileAccess {
  static int Get(const File& file) { return file.descriptor_; }
  static void Set(File& file, int descriptor) {
    file = File();
    file.descriptor_ = descriptor;
  }
};

namespace detail {

// errno as an error code; EIO where a call failed without setting it.
std::error_code LastError();

inline constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FileFacts FactsFrom(const struct stat& status);

// Whether the open file is a regular file with one name: a file the tool keeps for itself,
// which a second name (a hard link) could show to anyone elsewhere.
std::error_code RequireOneName(int descriptor);

}  // namespace detail
}  // namespace larkspan::core::platform
