/*
 * Both ways to take the lock open the folder first, then meet in TakeIn, which checks, opens and
 * locks the file by its name within that folder. The winner writes its name into the file and gets
 * an object that keeps the file open. The loser gets nullopt and whatever name it could read;
 * other failures are thrown as FileError.
 */
#include "core/files/ProcessLock.h"

#include <chrono>
#include <thread>

#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

std::optional<ProcessLock> ProcessLock::TryTake(const fs::path& path, std::string_view holder,
                                                std::string& heldBy) {
  FileCalls& calls = NativeFileCalls();
  // A bare name such as "run.lock" has an empty parent path, so the current folder is opened
  // instead.
  fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  platform::Folder folder;
  if (std::error_code error = calls.OpenFolder(parent, folder)) {
    throw FileError(MessageId::CannotLockFile, path, error);
  }
  return TakeIn(calls, folder, path, holder, heldBy);
}

std::optional<ProcessLock> ProcessLock::TryTake(const RootedTree& tree, const fs::path& path,
                                                std::string_view holder, std::string& heldBy) {
  platform::Folder folder = tree.OpenFolderOf(path, MessageId::CannotLockFile);
  return TakeIn(tree.calls(), folder, path, holder, heldBy);
}

std::optional<ProcessLock> ProcessLock::TakeIn(FileCalls& calls, const platform::Folder& folder,
                                               const fs::path& path, std::string_view holder,
                                               std::string& heldBy) {
  platform::FileFacts facts;
  if (std::error_code error = calls.FactsAt(folder, path.filename(), facts)) {
    throw FileError(MessageId::CannotLockFile, path, error);
  }
  // Missing passes, as the open below creates the file; a folder or other special file is refused
  // before it is opened.
  if (facts.kind != FileKind::Missing && facts.kind != FileKind::Regular) {
    throw FileError(MessageId::CannotLockFile, path, kNotRegularFile);
  }
  ProcessLock lock;
  if (std::error_code error = calls.OpenSharedAt(folder, path.filename(), lock.file_)) {
    throw FileError(MessageId::CannotLockFile, path, error);
  }
  bool taken = false;
  if (std::error_code error = calls.TryLockExclusive(lock.file_, taken)) {
    throw FileError(MessageId::CannotLockFile, path, error);
  }
  if (!taken) {
    // A holder that has just taken the lock writes its name a moment later.
    for (int attempt = 0; attempt < 50; ++attempt) {
      // Up to 50 tries with 2 ms pauses wait about 100 ms in all; after that `heldBy` stays empty,
      // and callers must cope with a holder without a name. At most 256 bytes of it are read.
      heldBy.assign(256, '\0');
      std::size_t got = 0;
      // A failed read counts as an empty one, so it is tried again rather than raised.
      if (calls.ReadAt(lock.file_, 0, heldBy.data(), heldBy.size(), got)) got = 0;
      heldBy.resize(got);
      if (!heldBy.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
  }
  // Written only once the lock is held, so a process that lost never overwrites the holder's name.
  if (std::error_code error = calls.SetContents(lock.file_, holder)) {
    throw FileError(MessageId::CannotWriteFile, path, error);
  }
  return lock;
}

}  // namespace larkspan::core
