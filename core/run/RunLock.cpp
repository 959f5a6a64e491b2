/*
 * Takes the lock through ProcessLock on a file in the record folder, passing the holder's text
 * along, such as "process 4711 (larkspan)"; an empty program name is written as "unnamed", so the
 * brackets are not left empty.
 */
#include "core/run/RunLock.h"

#include "core/files/platform/NativeFile.h"
#include "core/journal/RunRecord.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

std::optional<core::ProcessLock> TakeRunLock(const core::RootedTree& tree,
                                             const fs::path& recordFolder,
                                             const std::string& programName, std::string& heldBy) {
  return core::ProcessLock::TryTake(
      tree, recordFolder / kLockFileName,
      "process " + std::to_string(core::platform::CurrentProcessId()) + " (" +
          (programName.empty() ? std::string("unnamed") : programName) + ")",
      heldBy);
}

}  // namespace larkspan::core::conversion_run
