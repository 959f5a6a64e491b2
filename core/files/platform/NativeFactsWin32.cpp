// What a name or an open file is: its kind, identity, size and names, on Windows.
#include "core/files/platform/NativePartsWin32.h"

#include <cstring>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace detail {

HANDLE OpenForFacts(const std::wstring& path, Follow follow) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow == Follow::Nothing ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     flags, nullptr);
}

std::error_code FactsOfHandle(HANDLE handle, FileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return LastError();
  facts.identity = {information.dwVolumeSerialNumber,
                    (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  // ReFS names files by 128-bit IDs, of which the 64-bit file index above is not unique. On
  // NTFS the ID is the file index; file systems without such IDs give zero or all ones.
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, id.FileId.Identifier, sizeof low);
    std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
    const bool known = (low | high) != 0 && (low & high) != ~std::uint64_t{0};
    if (known) {
      facts.identity.file = low;
      facts.identity.fileHigh = high;
    }
  }
  facts.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  facts.links = information.nNumberOfLinks;
  // From hundreds of nanoseconds since 1601.
  const std::int64_t written =
      static_cast<std::int64_t>((std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                                information.ftLastWriteTime.dwLowDateTime);
  facts.modified = (written - 116'444'736'000'000'000) * 100;
  facts.readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Only a handle of the entry itself shows a reparse point: a link, a junction.
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    facts.kind = FileKind::Other;
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    facts.kind = FileKind::Directory;
  } else if (GetFileType(handle) == FILE_TYPE_DISK) {
    facts.kind = FileKind::Regular;
  } else {
    facts.kind = FileKind::Other;
  }
  return {};
}

std::error_code FactsOfPath(const std::wstring& path, FileFacts& facts, Follow follow) {
  HANDLE handle = OpenForFacts(path, follow);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      facts = FileFacts();
      return {};
    }
    return std::error_code(static_cast<int>(error), std::system_category());
  }
  std::error_code error = FactsOfHandle(handle, facts);
  CloseHandle(handle);
  return error;
}

std::error_code RequireOneName(HANDLE handle) {
  FileFacts facts;
  if (std::error_code error = FactsOfHandle(handle, facts)) return error;
  if (facts.kind != FileKind::Regular || facts.links != 1) {
    return std::error_code(ERROR_TOO_MANY_LINKS, std::system_category());
  }
  return {};
}

}  // namespace detail

std::error_code FolderFactsOf(const Folder& folder, FileFacts& facts) {
  return FactsOfPath(FolderAccess::Get(folder), facts);
}

std::error_code FactsAt(const Folder& folder, const fs::path& name, FileFacts& facts) {
  return FactsOfPath(Inside(folder, name), facts);
}

std::error_code FactsOfFile(File& file, FileFacts& facts) {
  facts = FileFacts();
  return FactsOfHandle(static_cast<HANDLE>(FileAccess::Get(file)), facts);
}

std::error_code OwnFactsAt(const Folder& folder, const fs::path& name, FileFacts& facts) {
  return FactsOfPath(Inside(folder, name), facts, Follow::Nothing);
}

bool IsMountPointAt(const Folder&, const fs::path&) {
  return false;  // a single file cannot be mounted on a name
}

}  // namespace larkspan::core::platform
