// Opening and replacing files and syncing a file system: the calls that differ between
// Windows and POSIX systems. Reasons for a failure are the system's own message, in UTF-8.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace larkspan::text::platform {

// Opens a file of any name for reading ("rb": others may read it meanwhile, none may write
// it) or creates a new one for writing ("wbx": refused when the name exists, whatever the
// C library makes of "x"). On failure returns null and sets `reason`.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode, std::string& reason);

// Puts the closed file `replacement` in the place of `target` in one step, keeping what the
// system keeps of the target (its permissions; on Windows its attributes and ACL). `target`
// need not exist. On failure returns false and sets `reason`; `replacement` is left.
bool ReplaceWith(const std::filesystem::path& replacement, const std::filesystem::path& target,
                 std::string& reason);

// Calls `add` with the name of each entry of `folder` other than "." and "..", in the
// system's order, and whether it is a folder or a link to one. On failure returns false and
// sets `reason`.
bool ListFolder(const std::filesystem::path& folder,
                const std::function<void(std::filesystem::path name, bool isDirectory)>& add,
                std::string& reason);

// Asks the system to put everything written to the file system that holds `folder` on disk.
// On failure returns false with errno set.
bool SyncFileSystem(const std::filesystem::path& folder);

// The path made absolute as the system itself would: on Windows with backslashes, without
// "." and ".." or doubled separators, and UNC paths kept as they are.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// The message of an error that a std::filesystem call reported, in UTF-8.
std::string MessageOf(const std::error_code& error);

}  // namespace larkspan::text::platform
