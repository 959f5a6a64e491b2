// Where a run keeps its backup when the operator names no folder.
#pragma once

#include <ctime>
#include <filesystem>

#include "core/files/FileCalls.h"

namespace larkspan::core {

// Whether anything is at `path`, a link counted as itself; a folder above it that cannot be
// opened holds nothing to avoid, and what is made there then names what stops it.
bool NameTaken(core::FileCalls& calls, const std::filesystem::path& path);

// "<Envir>-备份-<yyyyMMddHHmmss>" beside the Envir directory `envirDir`, for the given local
// time: the Envir folder's own name, then the time. When that name is taken (two runs within a
// second), the first free one with a suffix ("…-2", "…-3"), as the log's name gets. Looks
// through `calls`. Raises MessageError for an Envir directory at a root, which has no folder
// above it.
std::filesystem::path DefaultBackupFolder(const std::filesystem::path& envirDir,
                                          const std::tm& localTime, core::FileCalls& calls);

}  // namespace larkspan::core
