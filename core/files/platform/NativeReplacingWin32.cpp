// Putting a file in the place of another, and removing a file, on Windows.
#include "core/files/platform/NativePartsWin32.h"

#include <aclapi.h>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

namespace {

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

}  // namespace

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

std::error_code RemoveAt(const Folder& folder, const fs::path& name) {
  return DeleteFileW(Inside(folder, name).c_str()) ? std::error_code() : LastError();
}

}  // namespace larkspan::core::platform
