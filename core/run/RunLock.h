// The Envir directory's lock, which one run at a time holds. Not for use outside core/run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/files/ProcessLock.h"
#include "core/files/RootedTree.h"

namespace larkspan::core::conversion_run {

// Takes the lock in the record folder, naming this process and the program `programName`.
// Gives nothing when another run holds it: `heldBy` is then what that run wrote.
std::optional<core::ProcessLock> TakeRunLock(const core::RootedTree& tree,
                                             const std::filesystem::path& recordFolder,
                                             const std::string& programName, std::string& heldBy);

}  // namespace larkspan::core::conversion_run
