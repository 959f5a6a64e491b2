#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first
#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/encoding/Wtf8.h"
#include "core/files/platform/NativeFile.h"

namespace larkspan::core::platform {
namespace fs = std::filesystem;

struct FolderAccess {
  static const std::wstring& Get(const Folder& folder) { return folder.path_; }
  static void Set(Folder& folder, std::wstring path) {
    folder = Folder();
    folder.path_ = std::move(path);
  }
};

struct FileAccess {
  static HANDLE Get(const File& file) { return static_cast<HANDLE>(file.handle_); }
  static void Set(File& file, HANDLE handle) {
    file = File();
    file.handle_ = handle;
  }
};

namespace {

// Refusals of this layer's own, where the system's error would not say what is wrong.
enum class Refusal { ReadOnly = 1 };

class RefusalCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "larkspan file"; }
  std::string message(int value) const override {
    switch (static_cast<Refusal>(value)) {
      case Refusal::ReadOnly:
        return "the file is read-only";
    }
    return "refused";
  }
};

std::error_code Refused(Refusal refusal) {
  static const RefusalCategory category;
  return std::error_code(static_cast<int>(refusal), category);
}

// The system's text for a Win32 error code, in UTF-8 whatever the ANSI code page.
std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view message(buffer, buffer != nullptr ? length : 0);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
          message.back() == L'.' || message.back() == L'\x3002')) {
    message.remove_suffix(1);
  }
  std::string utf8 =
      message.empty() ? "system error " + std::to_string(code) : Utf8FromWide(message).bytes();
  if (buffer != nullptr) LocalFree(buffer);
  return utf8;
}

std::error_code LastError() {
  DWORD error = GetLastError();
  return std::error_code(static_cast<int>(error != 0 ? error : ERROR_GEN_FAILURE),
                         std::system_category());
}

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

// The path in the long form ("\\?\C:\..." or "\\?\UNC\server\share\..."), which the
// system takes past MAX_PATH and as it is spelled. That form is not normalised by the system,
// so "." and ".." are taken out here; every other name keeps its spelling: the system's own
// expansion drops a trailing dot or space from each name, and would take "dir." for "dir".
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

// How a name is opened to ask what it is: its link followed, or the entry itself.
enum class Follow { Links, Nothing };

// Opens a file or folder only to ask what it is.
HANDLE OpenForFacts(const std::wstring& path, Follow follow = Follow::Links) {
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

std::error_code FactsOfPath(const std::wstring& path, FileFacts& facts,
                            Follow follow = Follow::Links) {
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

// Puts back the attributes a file had before it was replaced. ReplaceFileW keeps them on
// Windows, but not under every system that offers it (Wine), and a rename never does.
void KeepAttributes(const std::wstring& path, DWORD attributes) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes & kKept) SetFileAttributesW(path.c_str(), attributes & kKept);
}

// Wine's ReplaceFileW (seen in Wine 8) is two renames that keep neither the ACL nor the
// attributes, and it copies the replaced file's folder into a MAX_PATH buffer, running past
// it when the path is longer: the program then crashes or goes on with damaged registers.
bool ReplaceFileIsUnfit() {
  static const bool underWine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return underWine;
}

// Gives `to` the owner, group and ACL of `from`, as ReplaceFileW would.
DWORD CopySecurity(const std::wstring& from, const std::wstring& to) {
  SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  PSID owner = nullptr;
  PSID group = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, what, &owner, &group, &acl,
                                      nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    what |= (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION;
  }
  error = SetNamedSecurityInfoW(const_cast<wchar_t*>(to.c_str()), SE_FILE_OBJECT, what, owner,
                                group, acl, nullptr);
  LocalFree(descriptor);
  return error;
}

std::error_code OpenFolderPath(std::wstring path, Folder& folder) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::error_code(ERROR_DIRECTORY, std::system_category());
  }
  FolderAccess::Set(folder, std::move(path));
  return {};
}

}  // namespace

Folder::~Folder() = default;
Folder::Folder(Folder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}
Folder& Folder::operator=(Folder&& other) noexcept {
  path_ = std::move(other.path_);
  other.path_.clear();
  return *this;
}
bool Folder::isOpen() const {
  return !path_.empty();
}

File::~File() {
  Close();
}
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}
bool File::isOpen() const {
  return handle_ != nullptr;
}
void File::Close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(std::exchange(handle_, nullptr)));
}

std::error_code OpenFolder(const fs::path& path, Folder& folder) {
  return OpenFolderPath(LongForm(path.native()), folder);
}

std::error_code OpenFolderAt(const Folder& parent, const fs::path& relative, Folder& folder) {
  return OpenFolderPath(LongForm(Inside(parent, relative)), folder);
}

std::error_code OpenParentFolder(const Folder& folder, Folder& parent) {
  return OpenFolderPath(ParentOf(FolderAccess::Get(folder)), parent);
}

std::error_code FolderFactsOf(const Folder& folder, FileFacts& facts) {
  return FactsOfPath(FolderAccess::Get(folder), facts);
}

std::error_code ListFolder(const Folder& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(Inside(folder, L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? std::error_code() : LastError();
  }
  do {
    std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderEntry entry;
    entry.name = fs::path(std::wstring(name));
    entry.kind = FileKind::Regular;
    DWORD attributes = found.dwFileAttributes;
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
  std::error_code error = GetLastError() == ERROR_NO_MORE_FILES ? std::error_code() : LastError();
  FindClose(search);
  return error;
}

std::error_code FactsAt(const Folder& folder, const fs::path& name, FileFacts& facts) {
  return FactsOfPath(Inside(folder, name), facts);
}

std::error_code CopyTimesAndModeAt(const Folder& folder, const fs::path& name,
                                   const fs::path& from) {
  const std::wstring target = Inside(folder, name);
  const DWORD own = GetFileAttributesW(target.c_str());
  if (own == INVALID_FILE_ATTRIBUTES) return LastError();
  if (own & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    return std::error_code(ERROR_INVALID_PARAMETER, std::system_category());
  }
  if (std::error_code error = CopyFileTimes(from, fs::path(target))) return error;
  const DWORD source = GetFileAttributesW(LongForm(from.native()).c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return LastError();
  const DWORD readOnly = source & FILE_ATTRIBUTE_READONLY;
  if ((own & FILE_ATTRIBUTE_READONLY) != readOnly &&
      !SetFileAttributesW(target.c_str(), (own & ~FILE_ATTRIBUTE_READONLY) | readOnly)) {
    return LastError();
  }
  return {};
}

std::error_code FactsOfFile(File& file, FileFacts& facts) {
  facts = FileFacts();
  return FactsOfHandle(static_cast<HANDLE>(FileAccess::Get(file)), facts);
}

std::error_code RemoveFolderAt(const Folder& folder, const fs::path& name) {
  if (!RemoveDirectoryW(Inside(folder, name).c_str())) return LastError();
  return {};
}

std::error_code CreateFolderAt(const Folder& folder, const fs::path& name) {
  if (!CreateDirectoryW(Inside(folder, name).c_str(), nullptr)) return LastError();
  return {};
}

std::error_code OwnFactsAt(const Folder& folder, const fs::path& name, FileFacts& facts) {
  return FactsOfPath(Inside(folder, name), facts, Follow::Nothing);
}

std::error_code FinalFolderOf(const Folder& folder, Folder& final) {
  const std::wstring& path = FolderAccess::Get(folder);
  HANDLE handle = OpenForFacts(path);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  std::wstring finalPath(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(
      handle, finalPath.data(), static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
  if (length >= finalPath.size()) {
    finalPath.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, finalPath.data(),
                                       static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
  }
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
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return error;
    std::wstring parent = ParentOf(at);
    if (parent.size() >= at.size()) break;
    at = std::move(parent);
  }
  return OpenFolderPath(path, final);
}

std::error_code ResolveLinkAt(const Folder& folder, const fs::path& name, Folder& targetFolder,
                              fs::path& targetName) {
  std::wstring path = Inside(folder, name);
  DWORD attributes = GetFileAttributesW(path.c_str());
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
  std::size_t separator = final.find_last_of(L'\\');
  FolderAccess::Set(targetFolder, final.substr(0, separator));
  targetName = fs::path(final.substr(separator + 1));
  return {};
}

std::error_code OpenForReadingAt(const Folder& folder, const fs::path& name, File& file,
                                 FileFacts& facts) {
  // Others may read the file while it is read here, but not write it.
  HANDLE handle =
      CreateFileW(Inside(folder, name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FileAccess::Set(file, handle);
  // The reader needs the identity too: a file that an earlier step rewrote is known by it.
  facts = FileFacts();
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    facts.kind = FileKind::Other;
    return {};
  }
  return FactsOfHandle(handle, facts);
}

std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(FileAccess::Get(file), into + got, piece, &read, nullptr)) return LastError();
    if (read == 0) break;
    got += read;
  }
  return {};
}

std::error_code CreateNewAt(const Folder& folder, const fs::path& name, File& file, bool) {
  // The new file takes the folder's inherited permissions; ReplaceFileW gives it the
  // replaced file's own.
  HANDLE handle = CreateFileW(Inside(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FileAccess::Set(file, handle);
  return {};
}

std::error_code WriteFully(File& file, std::string_view bytes) {
  while (!bytes.empty()) {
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

void CarryOverOwnership(const Folder&, const fs::path&, File&, std::string&) {
  // ReplaceFileW gives the replacement the replaced file's attributes, security descriptor
  // (owner and ACL) and alternate streams.
}

std::error_code ReplaceAt(const Folder& folder, const fs::path& from, const fs::path& to,
                          std::string& notKept) {
  std::wstring replacement = Inside(folder, from);
  std::wstring replaced = Inside(folder, to);
  const DWORD attributes = GetFileAttributesW(replaced.c_str());
  const bool targetExists = attributes != INVALID_FILE_ATTRIBUTES;
  // Neither ReplaceFileW nor a rename may replace a read-only file; saying so is clearer
  // than "Access is denied".
  if (targetExists && (attributes & FILE_ATTRIBUTE_READONLY)) return Refused(Refusal::ReadOnly);
  // Without flags that ignore merge errors: a file whose attributes or ACL cannot be carried
  // over is not replaced this way, and the fallback below says what was lost.
  DWORD error = ERROR_FILE_NOT_FOUND;
  if (targetExists && ReplaceFileIsUnfit()) {
    error = CopySecurity(replaced, replacement);
  } else if (targetExists) {
    if (ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr)) {
      KeepAttributes(replaced, attributes);
      return {};
    }
    error = GetLastError();
    // The replaced file was moved aside under a name of the system's, and the replacement
    // could not take its name, which is now free: a plain move puts it there. Should that
    // fail too, the replacement is the one copy of the new contents, and the caller keeps it.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      if (!MoveFileExW(replacement.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return std::error_code(static_cast<int>(error), std::system_category());
      }
      KeepAttributes(replaced, attributes);
      if (!notKept.empty()) notKept += '\n';
      notKept += "owner and permissions: " + SystemMessage(error);
      return {};
    }
  }
  // A missing target, one that cannot be replaced with its attributes, or a system whose
  // ReplaceFileW cannot be used: both files are as they were, and a rename puts the new file
  // in place, with the replaced file's permissions where they were carried over.
  if (!MoveFileExW(replacement.c_str(), replaced.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  if (targetExists) {
    KeepAttributes(replaced, attributes);
    if (error != ERROR_SUCCESS) {
      if (!notKept.empty()) notKept += '\n';
      notKept += "owner and permissions: " + SystemMessage(error);
    }
  }
  return {};
}

bool KeepsReplacement(std::error_code error) {
  return error == std::error_code(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, std::system_category());
}

std::error_code OpenToOverwriteAt(const Folder& folder, const fs::path& name, File& target) {
  DWORD attributes = GetFileAttributesW(Inside(folder, name).c_str());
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
  if (!SetEndOfFile(FileAccess::Get(target))) return LastError();
  return FlushToDisk(target);
}

bool IsMountPointAt(const Folder&, const fs::path&) {
  return false;  // a single file cannot be mounted on a name
}

std::error_code RemoveAt(const Folder& folder, const fs::path& name) {
  return DeleteFileW(Inside(folder, name).c_str()) ? std::error_code() : LastError();
}

std::error_code CopyFileTimes(const fs::path& from, const fs::path& to) {
  HANDLE source = OpenForFacts(LongForm(from.native()));
  if (source == INVALID_HANDLE_VALUE) return LastError();
  FILETIME access;
  FILETIME write;
  std::error_code error;
  if (!GetFileTime(source, nullptr, &access, &write)) error = LastError();
  CloseHandle(source);
  if (error) return error;
  HANDLE target = CreateFileW(LongForm(to.native()).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return LastError();
  if (!SetFileTime(target, nullptr, &access, &write)) error = LastError();
  CloseHandle(target);
  return error;
}

namespace {

// Whether the open file is a regular file with one name: a file the tool keeps for itself,
// which a second name (a hard link) could show to anyone elsewhere.
std::error_code RequireOneName(HANDLE handle) {
  FileFacts facts;
  if (std::error_code error = FactsOfHandle(handle, facts)) return error;
  if (facts.kind != FileKind::Regular || facts.links != 1) {
    return std::error_code(ERROR_TOO_MANY_LINKS, std::system_category());
  }
  return {};
}

}  // namespace

std::error_code OpenToContinueAt(const Folder& folder, const fs::path& name, std::uint64_t keep,
                                 File& file) {
  HANDLE handle = CreateFileW(Inside(folder, name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FileAccess::Set(file, handle);
  if (std::error_code error = RequireOneName(handle)) return error;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(keep);
  if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return LastError();
  }
  return {};
}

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

std::error_code SetContents(File& file, std::string_view bytes) {
  HANDLE handle = FileAccess::Get(file);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return LastError();
  }
  return WriteFully(file, bytes);
}

std::error_code ReadAt(File& file, std::uint64_t offset, char* into, std::size_t size,
                       std::size_t& got) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(FileAccess::Get(file), position, nullptr, FILE_BEGIN)) return LastError();
  return ReadFully(file, into, size, got);
}

std::uint64_t CurrentProcessId() {
  return GetCurrentProcessId();
}

std::error_code SyncFileSystem(const fs::path&) {
  // Flushing a whole volume needs administrator rights on Windows; the system writes the
  // closed files' data back by itself.
  return {};
}

bool IsMissing(const std::error_code& error) {
  if (error.category() == std::system_category()) {
    switch (error.value()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_DIRECTORY:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
        return true;
    }
    return false;
  }
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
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
  if (error.category() == std::system_category()) {
    return SystemMessage(static_cast<DWORD>(error.value()));
  }
  return error.message();
}

}  // namespace larkspan::core::platform
