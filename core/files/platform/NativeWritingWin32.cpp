// Creating a new file, writing it, and writing over or on after an existing one, on Windows.
#include "core/files/platform/NativePartsWin32.h"

#include <algorithm>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

// CREATE_NEW fails on a taken name, and the share mode of 0 keeps others from opening the file
// while this handle is open. The last argument changes nothing here.
std::error_code CreateNewAt(const Folder& folder, const fs::path& name, File& file, bool) {
  // The new file takes the folder's inherited permissions; ReplaceFileW gives it the
  // replaced file's own.
  HANDLE handle = CreateFileW(Inside(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FileAccess::Set(file, handle);
  return {};
}

std::error_code CreateNewWithModeAt(const Folder& folder, const fs::path& name, File& file,
                                    std::uint32_t) {
  // The mode is not used: the file gets the same inherited permissions as one from CreateNewAt.
  return CreateNewAt(folder, name, file, false);
}

std::error_code WriteFully(File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile counts in 32 bits, so 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB. Without the
    // limit, a size of exactly 4 GiB would be cast to 0.
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(FileAccess::Get(file), bytes.data(), piece, &written, nullptr)) {
      return LastError();
    }
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code FlushToDisk(File& file) {
  return FlushFileBuffers(FileAccess::Get(file)) ? std::error_code() : LastError();
}

std::error_code OpenToOverwriteAt(const Folder& folder, const fs::path& name, File& target) {
  DWORD attributes = GetFileAttributesW(Inside(folder, name).c_str());
  // Asked first, so that a read-only file gets a refusal of its own instead of the general error
  // of a failed open. INVALID_FILE_ATTRIBUTES has every bit set and would pass for read-only,
  // hence the test for it; CreateFileW then reports the cause.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    return Refused(Refusal::ReadOnly);
  }
  HANDLE handle =
      CreateFileW(Inside(folder, name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FileAccess::Set(target, handle);
  return {};
}

std::error_code OverwriteWith(File& target, File& source) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(FileAccess::Get(source), start, nullptr, FILE_BEGIN)) return LastError();
  std::uint64_t copied = 0;
  if (std::error_code error = CopyRest(source, target, copied)) return error;
  // The end is set at the target's current position, just after the last byte copied, so `copied`
  // is not needed: 60 bytes over 100 drop the last 40.
  if (!SetEndOfFile(FileAccess::Get(target))) return LastError();
  return FlushToDisk(target);
}

std::error_code OpenToContinueAt(const Folder& folder, const fs::path& name, std::uint64_t keep,
                                 File& file) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not the file it leads to.
  HANDLE handle = CreateFileW(Inside(folder, name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FileAccess::Set(file, handle);
  // Comes before the cut, so a refused file keeps its contents.
  if (std::error_code error = RequireOneName(handle)) return error;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(keep);
  // One move serves both the cut and the writes to come: with `keep` 120 in a file of 150 bytes,
  // the last 30 go and writing continues at 120.
  if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return LastError();
  }
  return {};
}

std::error_code SetContents(File& file, std::string_view bytes) {
  HANDLE handle = FileAccess::Get(file);
  LARGE_INTEGER start{};
  // The file is emptied at position 0, which is also where WriteFully then starts.
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return LastError();
  }
  return WriteFully(file, bytes);
}

}  // namespace larkspan::core::platform
