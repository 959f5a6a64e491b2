// Opening, creating and removing folders, on Windows.
#include "core/files/platform/NativePartsWin32.h"

#include <utility>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace detail {

// No handle is kept: an open folder is just its path here, checked once at this point. On an error
// `folder` is left as it was.
std::error_code OpenFolderPath(std::wstring path, Folder& folder) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // The attribute query succeeded, so the system holds no error for this case and the code has
    // to be named here.
    return std::error_code(ERROR_DIRECTORY, std::system_category());
  }
  FolderAccess::Set(folder, std::move(path));
  return {};
}

}  // namespace detail

std::error_code OpenFolder(const fs::path& path, Folder& folder) {
  return OpenFolderPath(LongForm(path.native()), folder);
}

std::error_code OpenFolderAt(const Folder& parent, const fs::path& relative, Folder& folder) {
  return OpenFolderPath(LongForm(Inside(parent, relative)), folder);
}

std::error_code OpenParentFolder(const Folder& folder, Folder& parent) {
  return OpenFolderPath(ParentOf(FolderAccess::Get(folder)), parent);
}

std::error_code RemoveFolderAt(const Folder& folder, const fs::path& name) {
  // Only an empty folder can be removed, so its entries have to go first.
  if (!RemoveDirectoryW(Inside(folder, name).c_str())) return LastError();
  return {};
}

std::error_code CreateFolderAt(const Folder& folder, const fs::path& name) {
  // The null security attributes give the new folder the default access rights. A name that
  // already exists is an error.
  if (!CreateDirectoryW(Inside(folder, name).c_str(), nullptr)) return LastError();
  return {};
}

}  // namespace larkspan::core::platform
