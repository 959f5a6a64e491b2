// Opening and syncing files: the calls that differ between Windows and POSIX systems.
#pragma once

#include <cstdio>
#include <filesystem>

namespace larkspan::text::platform {

// std::fopen for a path of any characters. On failure returns null with errno set.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// Flushes the stream and asks the system to put the file's data on disk.
bool SyncFile(std::FILE* file);

}  // namespace larkspan::text::platform
