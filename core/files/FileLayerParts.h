// The parts of the file layer that its files share: the names of its temporary files and
// markers, and opening or listing the folder of a path. Not for use outside core/files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/FileCalls.h"
#include "core/files/FileSystem.h"

namespace larkspan::core::file_layer {

inline constexpr std::string_view kTemporaryPrefix = ".larkspan-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";
inline constexpr std::string_view kInPlaceCopySuffix = ".new";
inline constexpr std::string_view kInPlaceMarkerSuffix = ".target";
inline constexpr std::size_t kTemporaryDigits = 16;

// Short whatever the target's name, so that it fits where the target's name just fits.
std::filesystem::path TemporaryName(std::string_view suffix);
// The name of the same leftover with another suffix: the copy and the marker share digits.
std::filesystem::path WithSuffix(const std::filesystem::path& name, std::string_view suffix);
// What a marker holds: the name of the file the copy goes over and, after a NUL (which no name
// holds), that file's identity: volume and file, and the upper half of a 128-bit file ID where
// there is one. Markers written without the identity hold the name alone.
std::string MarkerText(const std::filesystem::path& name, const FileIdentity& identity);
std::optional<FileIdentity> IdentityInMarker(std::string_view text);

std::filesystem::path FolderOf(const std::filesystem::path& path);
platform::Folder OpenFolderOf(FileCalls& calls, const std::filesystem::path& path,
                              MessageId action);
// Whether the open file is still the one whose facts were taken by its name, with no more names:
// another put in its place since (a second name of a file anywhere) is not written.
bool IsStill(FileCalls& calls, platform::File& file, const platform::FileFacts& named);

std::vector<DirectoryEntry> ListDirectoryWith(FileCalls& calls, const std::filesystem::path& path);

}  // namespace larkspan::core::file_layer
