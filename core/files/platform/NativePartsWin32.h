// What the Windows files of the platform layer share: the path and handle behind a Folder and
// a File, the long form of paths, the facts of a handle, and the layer's own refusals. Not for
// use outside core/files/platform.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "core/files/platform/NativeFile.h"

namespace larkspan::core::platform {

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

namespace detail {

// Refusals of this layer's own, where the system's error would not say what is wrong.
enum class Refusal { ReadOnly = 1 };

std::error_code Refused(Refusal refusal);

// The system's text for a Win32 error code, in UTF-8 whatever the ANSI code page.
std::string SystemMessage(DWORD code);

// GetLastError as an error code; ERROR_GEN_FAILURE where a call failed without setting it.
std::error_code LastError();

// The path in the long form ("\\?\C:\..." or "\\?\UNC\server\share\..."), which the
// system takes past MAX_PATH and as it is spelled. That form is not normalised by the system,
// so "." and ".." are taken out here; every other name keeps its spelling: the system's own
// expansion drops a trailing dot or space from each name, and would take "dir." for "dir".
std::wstring LongForm(const std::wstring& path);
// The path of `name` inside `folder`.
std::wstring Inside(const Folder& folder, const std::filesystem::path& name);
// The folder that holds `path`; a root is its own.
std::wstring ParentOf(const std::wstring& path);

// How a name is opened to ask what it is: its link followed, or the entry itself.
enum class Follow { Links, Nothing };

// Opens a file or folder only to ask what it is.
HANDLE OpenForFacts(const std::wstring& path, Follow follow = Follow::Links);
std::error_code FactsOfHandle(HANDLE handle, FileFacts& facts);
// What `path` is; a missing path is Missing.
std::error_code FactsOfPath(const std::wstring& path, FileFacts& facts,
                            Follow follow = Follow::Links);

// Whether the open file is a regular file with one name: a file the tool keeps for itself,
// which a second name (a hard link) could show to anyone elsewhere.
std::error_code RequireOneName(HANDLE handle);

// The folder at `path` (in the long form), which must exist and be a folder.
std::error_code OpenFolderPath(std::wstring path, Folder& folder);

}  // namespace detail
}  // namespace larkspan::core::platform
