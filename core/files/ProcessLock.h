// A lock file that one process at a time holds, and that names the process holding it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/RootedTree.h"
#include "core/files/platform/NativeFile.h"

namespace larkspan::core {

class ProcessLock {
 public:
  // Takes the exclusive lock of the file at `path` (created when missing) and writes
  // `holder` into it. Gives nothing when another process holds the lock: `heldBy` is then
  // what that process wrote. The lock goes with the process, also when it is killed.
  // Raises FileError naming the file.
  static std::optional<ProcessLock> TryTake(const std::filesystem::path& path,
                                            std::string_view holder, std::string& heldBy);
  // The same for a lock file of `tree`, through its calls.
  static std::optional<ProcessLock> TryTake(const RootedTree& tree,
                                            const std::filesystem::path& path,
                                            std::string_view holder, std::string& heldBy);

 private:
  ProcessLock() = default;
  static std::optional<ProcessLock> TakeIn(FileCalls& calls, const platform::Folder& folder,
                                           const std::filesystem::path& path,
                                           std::string_view holder, std::string& heldBy);

  platform::File file_;
};

}  // namespace larkspan::core
