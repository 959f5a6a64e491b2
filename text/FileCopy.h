// Copies of files that keep the original's modification time and permissions, for backups.
#pragma once

#include <filesystem>

namespace larkspan::text {

// Copies the contents of `from` (a link followed) to `to`, in place of a file of that name,
// then gives `to` the access and modification times and the permissions of `from`. Raises
// FileError.
void CopyFileKeepingTimes(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `to` the access and modification times and the permissions of `from`. Raises
// FileError.
void CopyTimesAndPermissions(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace larkspan::text
