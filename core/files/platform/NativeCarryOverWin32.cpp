// Carrying owner, permissions, attributes and times over to another file, on Windows.
#include "core/files/platform/NativePartsWin32.h"

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

void CarryOverOwnership(const Folder&, const fs::path&, File&, std::string&) {
  // ReplaceFileW gives the replacement the replaced file's attributes, security descriptor
  // (owner and ACL) and alternate streams.
}

std::error_code NewFileStartIn(const Folder&, NewFileStart& start) {
  // Only the defaults: CarryOverKnownOwnership below makes no use of them.
  start = NewFileStart();
  return {};
}

void CarryOverKnownOwnership(const Folder&, const fs::path&, const FileFacts&, const NewFileStart&,
                             std::uint32_t, File&, std::string&) {
  // As CarryOverOwnership: the replacing rename carries everything over.
}

std::error_code CopyTimesAndModeAt(const Folder& folder, const fs::path& name,
                                   const fs::path& from) {
  const std::wstring target = Inside(folder, name);
  // These are the attributes of the name itself, a link not followed. A link or a folder must be
  // refused before CopyFileTimes, whose open of the target would go through a link.
  const DWORD own = GetFileAttributesW(target.c_str());
  if (own == INVALID_FILE_ATTRIBUTES) return LastError();
  if (own & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    return std::error_code(ERROR_INVALID_PARAMETER, std::system_category());
  }
  if (std::error_code error = CopyFileTimes(from, fs::path(target))) return error;
  const DWORD source = GetFileAttributesW(LongForm(from.native()).c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return LastError();
  // Only the read-only bit is taken from the source; the target's other attributes stay. A target
  // of 0x21 (archive, read-only) with a writable source becomes 0x20.
  const DWORD readOnly = source & FILE_ATTRIBUTE_READONLY;
  if ((own & FILE_ATTRIBUTE_READONLY) != readOnly &&
      !SetFileAttributesW(target.c_str(), (own & ~FILE_ATTRIBUTE_READONLY) | readOnly)) {
    return LastError();
  }
  return {};
}

std::error_code CopyFileTimes(const fs::path& from, const fs::path& to) {
  HANDLE source = OpenForFacts(LongForm(from.native()));
  if (source == INVALID_HANDLE_VALUE) return LastError();
  FILETIME access;
  FILETIME write;
  std::error_code error;
  if (!GetFileTime(source, nullptr, &access, &write)) error = LastError();
  // The error has been taken already, as closing the handle may change the last error.
  CloseHandle(source);
  if (error) return error;
  // Asks just for the right to write attributes, which a read-only file grants too; the backup
  // flag lets a folder be opened as well.
  HANDLE target = CreateFileW(LongForm(to.native()).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return LastError();
  // The null leaves the target's creation time as it is.
  if (!SetFileTime(target, nullptr, &access, &write)) error = LastError();
  CloseHandle(target);
  return error;
}

}  // namespace larkspan::core::platform
