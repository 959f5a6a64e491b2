/*
 * Syncs the file systems of the tree, the log folder and the kept originals in turn; the first
 * failure ends the sequence and comes back as a message instead of an exception.
 */
#include "core/run/WrittenSync.h"

#include <exception>

#include "core/files/FileSystem.h"
#include "core/messages/MessageError.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

std::optional<Message> SyncWhatWasWritten(const core::RootedTree& envir, const fs::path& logFolder,
                                          const fs::path& originalsFolder) {
  core::FileCalls& calls = envir.calls();
  try {
    core::SyncFileSystemOf(envir);
    core::SyncFileSystemOf(calls, logFolder);
    // An empty path or a folder that does not exist means there are no originals to sync, which is
    // not a failure.
    if (!originalsFolder.empty() && core::IsExistingDirectory(calls, originalsFolder)) {
      core::SyncFileSystemOf(calls, originalsFolder);
    }
  } catch (const std::exception& failure) {
    return MessageOf(failure);
  }
  return std::nullopt;
}

}  // namespace larkspan::core::conversion_run
