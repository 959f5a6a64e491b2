// Copies of files that keep the original's modification time and permissions, for backups.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/files/RootedTree.h"

namespace larkspan::core {

// Copies the contents of `from` (a link followed), a file of `source`, to `to` in a folder of
// `tree`, then gives `to` the access and modification times and the permissions of `from`:
// whatever had the name `to` (a link too) is removed, not followed, and the copy is a new
// file. Raises FileError.
void CopyFileKeepingTimes(const RootedTree& source, const std::filesystem::path& from,
                          const RootedTree& tree, const std::filesystem::path& to);

// Gives `to`, a file of `tree`, the access and modification times and the permissions of
// `from`, set on the file itself, never through a link that leads
// out of the tree. Set-ID and sticky bits are never copied: a planted original must not come
// back as a set-ID program of the operator's.
void CopyTimesAndPermissions(const RootedTree& tree, const std::filesystem::path& from,
                             const std::filesystem::path& to);

}  // namespace larkspan::core
