// Listing a folder's entries, on Windows.
#include "core/files/platform/NativePartsWin32.h"

#include <string_view>
#include <utility>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

// Lists one folder's entries by a wildcard search, giving each a name, a kind and a link flag from
// the search data alone, without opening it. Mount facts play no part here: they come back empty,
// and the listing ignores those passed in.
MountFacts MountFactsBelow(const Folder&) {
  return {};
}

std::error_code ListFolder(const Folder& folder, std::vector<FolderEntry>& entries,
                           const MountFacts*, const FileIdentity*) {
  entries.clear();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(Inside(folder, L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of an empty drive has no "." entry to match, so finding nothing is an empty
    // listing, not an error.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? std::error_code() : LastError();
  }
  do {
    std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderEntry entry;
    entry.name = fs::path(std::wstring(name));
    entry.kind = FileKind::Regular;
    DWORD attributes = found.dwFileAttributes;
    // Tested before the directory bit, which a junction also carries; dwReserved0 holds a tag only
    // when the reparse attribute is set.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
         found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
      entry.kind = FileKind::Other;
      entry.isLink = true;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      entry.kind = FileKind::Directory;
    } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
      entry.kind = FileKind::Other;
    }
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which may change the last error.
  std::error_code error = GetLastError() == ERROR_NO_MORE_FILES ? std::error_code() : LastError();
  FindClose(search);
  return error;
}

}  // namespace larkspan::core::platform
