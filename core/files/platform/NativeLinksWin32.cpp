// Where a link leads, and a folder's final place on the volume, on Windows.
#include "core/files/platform/NativePartsWin32.h"

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

std::error_code FinalFolderOf(const Folder& folder, Folder& final) {
  const std::wstring& path = FolderAccess::Get(folder);
  HANDLE handle = OpenForFacts(path);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  std::wstring finalPath(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(
      handle, finalPath.data(), static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
  // On success the call returns the length without the terminating null; when the buffer is too
  // small, it returns the size needed with it. With MAX_PATH at 260, a path of 300 characters
  // first returns 301, the buffer grows to 302, and the second call returns 300.
  if (length >= finalPath.size()) {
    finalPath.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, finalPath.data(),
                                       static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
  }
  // The error has to be read before CloseHandle, which may replace the thread's last error.
  std::error_code error = length == 0 ? LastError() : std::error_code();
  CloseHandle(handle);
  if (!error) {
    finalPath.resize(length);
    return OpenFolderPath(LongForm(finalPath), final);
  }
  // Wine's GetFinalPathNameByHandleW fails past MAX_PATH. The path as opened is then the
  // folder's place when no folder on it is a link or a junction.
  for (std::wstring at = path;;) {
    DWORD attributes = GetFileAttributesW(at.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    // With a link or junction on the way, the path as opened is not the final place, so the first
    // error from GetFinalPathNameByHandleW is returned.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return error;
    std::wstring parent = ParentOf(at);
    // The walk goes up one parent at a time and ends when ParentOf gives nothing shorter, which
    // also keeps it from looping forever at the top.
    if (parent.size() >= at.size()) break;
    at = std::move(parent);
  }
  return OpenFolderPath(path, final);
}

std::error_code ResolveLinkAt(const Folder& folder, const fs::path& name, Folder& targetFolder,
                              fs::path& targetName) {
  std::wstring path = Inside(folder, name);
  DWORD attributes = GetFileAttributesW(path.c_str());
  // A name that is missing or is no link is its own answer: the same folder and name come back
  // without an error, so a caller may also ask about a file that does not exist yet.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FolderAccess::Set(targetFolder, FolderAccess::Get(folder));
    targetName = name;
    return {};
  }
  HANDLE handle = OpenForFacts(path);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                       FILE_NAME_NORMALIZED);
  }
  std::error_code error = length == 0 ? LastError() : std::error_code();
  CloseHandle(handle);
  if (error) return error;
  final.resize(length);
  // The final path is split at its last backslash: \\?\C:\data\a.txt gives the folder \\?\C:\data
  // and the name a.txt.
  std::size_t separator = final.find_last_of(L'\\');
  FolderAccess::Set(targetFolder, final.substr(0, separator));
  targetName = fs::path(final.substr(separator + 1));
  return {};
}

}  // namespace larkspan::core::platform
