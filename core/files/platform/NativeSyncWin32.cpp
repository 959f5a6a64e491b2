// Putting a whole file system's writes on disk, on Windows.
#include "core/files/platform/NativePartsWin32.h"

namespace larkspan::core::platform {
namespace fs = std::filesystem;

std::error_code SyncFileSystem(const fs::path&) {
  // Flushing a whole volume needs administrator rights on Windows; the system writes the
  // closed files' data back by itself.
  return {};
}

Durability DurabilityOf(const Folder&) {
  return Durability::NotAsked;
}

std::error_code SyncFileSystemOf(const Folder&) {
  return {};
}

std::error_code FlushFolder(const Folder&) {
  return {};
}

std::error_code FreeBytesOf(const Folder& folder, std::uint64_t& bytes) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(FolderAccess::Get(folder).c_str(), &available, nullptr, nullptr)) {
    return detail::LastError();
  }
  bytes = available.QuadPart;
  return {};
}

}  // namespace larkspan::core::platform
