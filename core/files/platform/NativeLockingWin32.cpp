// The shared lock file: opening it and taking its lock, on Windows.
#include "core/files/platform/NativePartsWin32.h"

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

std::error_code OpenSharedAt(const Folder& folder, const fs::path& name, File& file) {
  HANDLE handle =
      CreateFileW(Inside(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FileAccess::Set(file, handle);
  return RequireOneName(handle);
}

std::error_code TryLockExclusive(File& file, bool& taken) {
  taken = false;
  // A byte far past the contents is locked, so that others can still read who holds it.
  OVERLAPPED region{};
  region.Offset = 0xFFFFFFF0u;
  region.OffsetHigh = 0x7FFFFFFFu;
  if (LockFileEx(FileAccess::Get(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                 0, &region)) {
    taken = true;
    return {};
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION) return {};
  return LastError();
}

std::uint64_t CurrentProcessId() {
  return GetCurrentProcessId();
}

}  // namespace larkspan::core::platform
