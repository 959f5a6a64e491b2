// Opening files and syncing a file system: the calls that differ between Windows and POSIX
// systems.
#pragma once

#include <cstdio>
#include <filesystem>

namespace larkspan::text::platform {

// std::fopen for a path of any characters. On failure returns null with errno set.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// Asks the system to put everything written to the file system that holds `folder` on disk.
// On failure returns false with errno set.
bool SyncFileSystem(const std::filesystem::path& folder);

}  // namespace larkspan::text::platform
