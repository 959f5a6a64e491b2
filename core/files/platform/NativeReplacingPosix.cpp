// Putting a file in the place of another, and removing a file, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

std::error_code ReplaceAt(const Folder& folder, const fs::path& from, const fs::path& to,
                          std::string&) {
  errno = 0;
  int descriptor = FolderAccess::Get(folder);
  return renameat(descriptor, from.c_str(), descriptor, to.c_str()) == 0 ? std::error_code()
                                                                         : LastError();
}

// A rename either happens or leaves both files as they were.
bool KeepsReplacement(std::error_code) {
  return false;
}

std::error_code RemoveAt(const Folder& folder, const fs::path& name) {
  errno = 0;
  return unlinkat(FolderAccess::Get(folder), name.c_str(), 0) == 0 ? std::error_code()
                                                                   : LastError();
}

}  // namespace larkspan::core::platform
