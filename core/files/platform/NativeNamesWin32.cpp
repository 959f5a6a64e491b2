// Paths as the system takes them, on Windows: made absolute, in the long form, and a name
// inside an open folder.
#include "core/files/platform/NativePartsWin32.h"

#include <algorithm>
#include <vector>

namespace larkspan::core::platform {
namespace fs = std::filesystem;

namespace {

// The path as the system makes it full (from the working folder, or a drive's), or nothing.
std::wstring FullPathOf(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return {};
  full.resize(size);
  return full;
}

}  // namespace

namespace detail {

std::wstring LongForm(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  std::wstring given = path;
  std::replace(given.begin(), given.end(), L'/', L'\\');
  std::wstring root;
  std::wstring rest;
  if (given.rfind(L"\\\\", 0) == 0) {
    const std::size_t server = given.find(L'\\', 2);
    const std::size_t share = server == std::wstring::npos ? server : given.find(L'\\', server + 1);
    root = L"\\\\?\\UNC\\" + given.substr(2, share == std::wstring::npos ? share : share - 2);
    rest = share == std::wstring::npos ? std::wstring() : given.substr(share + 1);
  } else if (given.size() >= 3 && given[1] == L':' && given[2] == L'\\') {
    root = L"\\\\?\\" + given.substr(0, 2);
    rest = given.substr(3);
  } else {
    // Relative to the working folder, to the current drive's root ("\\x") or to a drive's
    // working folder ("C:x"): the system gives that start, and the names after it are kept.
    std::wstring start = L".";
    std::size_t names = 0;
    if (given.size() >= 2 && given[1] == L':') {
      start = given.substr(0, 2);
      names = 2;
    } else if (!given.empty() && given[0] == L'\\') {
      start = L"\\";
      names = 1;
    }
    std::wstring full = FullPathOf(start);
    if (full.empty() || full.rfind(L"\\\\?\\", 0) == 0 || full == start) return path;
    return LongForm(full + L'\\' + given.substr(names));
  }
  std::vector<std::wstring> kept;
  for (std::size_t at = 0; at <= rest.size();) {
    std::size_t end = rest.find(L'\\', at);
    if (end == std::wstring::npos) end = rest.size();
    std::wstring name = rest.substr(at, end - at);
    if (name == L"..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!name.empty() && name != L".") {
      kept.push_back(std::move(name));
    }
    at = end + 1;
  }
  std::wstring longForm = root;
  for (const std::wstring& name : kept) longForm += L'\\' + name;
  if (kept.empty()) longForm += L'\\';
  return longForm;
}

std::wstring Inside(const Folder& folder, const fs::path& name) {
  std::wstring relative = name.native();
  std::replace(relative.begin(), relative.end(), L'/', L'\\');
  std::wstring path = FolderAccess::Get(folder);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + relative;
}

std::wstring ParentOf(const std::wstring& path) {
  constexpr std::size_t kRootLength = 7;  // "\\?\C:\"
  std::size_t separator = path.find_last_of(L'\\');
  if (separator == std::wstring::npos) return path;
  // The parent of "\\?\C:\Envir" is the root "\\?\C:\", whose separator stays; the root is
  // its own parent.
  if (separator < kRootLength) return path.substr(0, std::min(path.size(), kRootLength));
  return path.substr(0, separator);
}

}  // namespace detail

fs::path AbsolutePath(const fs::path& path) {
  // std::filesystem::absolute of MinGW's library puts a drive before a UNC path.
  const std::wstring& relative = path.native();
  DWORD needed = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(relative.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return fs::absolute(path);
  full.resize(length);
  return fs::path(full);
}

}  // namespace larkspan::core::platform
