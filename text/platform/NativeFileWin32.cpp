#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string_view>

#include "NativeFile.h"
#include "text/Wtf8.h"

namespace larkspan::text::platform {
namespace fs = std::filesystem;

namespace {

// The system's text for a Win32 error code, in UTF-8 whatever the ANSI code page.
std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view message(buffer, length);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
          message.back() == L'.' || message.back() == L'\x3002')) {
    message.remove_suffix(1);
  }
  std::string utf8 =
      message.empty() ? "system error " + std::to_string(code) : Wtf8FromWide(message);
  LocalFree(buffer);
  return utf8;
}

// Paths longer than MAX_PATH reach the file system in the \\?\ form, which takes them
// verbatim: so it is made absolute, with backslashes and no "." or ".." first.
std::wstring SystemPath(const fs::path& path) {
  const std::wstring& native = path.native();
  if (native.size() < MAX_PATH - 12 || native.starts_with(L"\\\\?\\")) return native;
  std::error_code ignored;
  std::wstring full = fs::absolute(path, ignored).lexically_normal().make_preferred().native();
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

std::FILE* OpenFile(const fs::path& path, const char* mode, std::string& reason) {
  bool reading = std::string_view(mode) == "rb";
  HANDLE handle = reading ? CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                          : CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = SystemMessage(GetLastError());
    return nullptr;
  }
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   (reading ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    reason = "no file descriptor is free";
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, reading ? "rb" : "wb");
  if (file == nullptr) {
    _close(descriptor);
    reason = "no file stream is free";
  }
  return file;
}

bool ReplaceWith(const fs::path& replacement, const fs::path& target, std::string& reason) {
  std::wstring from = SystemPath(replacement);
  std::wstring to = SystemPath(target);
  DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    reason = "it is a folder";
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    reason = "the file is read-only";
    return false;
  }
  // ReplaceFileW keeps the target's attributes, ACL and streams; it needs an existing target
  // and a file system that supports it. Otherwise the file is moved over the target.
  bool replaced = attributes != INVALID_FILE_ATTRIBUTES &&
                  ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                               nullptr, nullptr);
  DWORD replaceError = attributes != INVALID_FILE_ATTRIBUTES && !replaced ? GetLastError() : 0;
  if (!replaced &&
      !MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    reason = SystemMessage(replaceError != 0 ? replaceError : GetLastError());
    return false;
  }
  // A move, and ReplaceFileW where the system does not merge them (Wine), lose the attributes.
  constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0)
    SetFileAttributesW(to.c_str(), attributes & kKeptAttributes);
  return true;
}

bool ListFolder(const fs::path& folder,
                const std::function<void(fs::path name, bool isDirectory)>& add,
                std::string& reason) {
  // The C runtime's listing that std::filesystem uses stops at MAX_PATH characters.
  std::wstring pattern = SystemPath(folder / L"*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;  // not even "." : an empty root
    reason = SystemMessage(error);
    return false;
  }
  do {
    std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A junction or a link to a folder carries the folder attribute too.
    add(fs::path(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    reason = SystemMessage(error);
    return false;
  }
  return true;
}

bool SyncFileSystem(const fs::path&) {
  // Flushing a whole volume needs administrator rights on Windows; the system writes the
  // closed files' data back by itself.
  return true;
}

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

std::string MessageOf(const std::error_code& error) {
  if (error.category() == std::system_category())
    return SystemMessage(static_cast<DWORD>(error.value()));
  return error.message();
}

}  // namespace larkspan::text::platform
