#include "core/run/WrittenSync.h"

#include <exception>

#include "core/files/FileSystem.h"
#include "core/messages/MessageError.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

std::optional<Message> SyncWhatWasWritten(const core::RootedTree& envir, const fs::path& logFolder,
                                          const fs::path& originalsFolder) {
  try {
    core::SyncFileSystemOf(envir);
    core::SyncFileSystemOf(logFolder);
    if (!originalsFolder.empty() && core::IsExistingDirectory(originalsFolder)) {
      core::SyncFileSystemOf(originalsFolder);
    }
  } catch (const std::exception& failure) {
    return MessageOf(failure);
  }
  return std::nullopt;
}

}  // namespace larkspan::core::conversion_run
