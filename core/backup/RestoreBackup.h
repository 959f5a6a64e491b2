// Putting an Envir directory back as it was before a run that kept a backup.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/files/FileSystem.h"

namespace larkspan::core {

struct RestoreReport {
  std::vector<std::filesystem::path> restored;  // originals put back, below the Envir directory
  std::vector<std::filesystem::path> removed;   // files the run had created
  // Stopped on request before every file was back: the run's record stays, naming the backup,
  // and the same restore again finishes the rest.
  bool interrupted = false;
};

// The files changed since the run wrote them: the restore would lose those changes.
class RestoreRefused : public MessageError {
 public:
  explicit RestoreRefused(std::vector<std::filesystem::path> changed);
  const std::vector<std::filesystem::path>& changed() const { return changed_; }

 private:
  std::vector<std::filesystem::path> changed_;
};

// A run holds the lock of the Envir directory: nothing was restored.
class RestoreLocked : public core::FileError {
 public:
  using core::FileError::FileError;
};

// Who named the backup folder: the operator, or the run record found in the Envir directory,
// which is no more trusted than anything else in it.
enum class BackupNamedBy { Operator, Record };

// Puts every original kept in `backupFolder` back in `envirDir` (raising FileError,
// changing nothing, when the backup is of another existing Envir directory, or, when the
// tree's record named it, of one that no longer exists), with its time and permissions, and
// removes the files that the run created. Every file is written or removed only inside
// `envirDir` (see RootedTree): a manifest that names a path outside it, absolute or with
// "..", is refused before anything changes. First checks that each file the
// run wrote still holds what it wrote, and raises RestoreRefused, changing nothing, when one
// does not, unless `force`. Raises FileError when a file cannot be read, written or
// removed; what was restored before stays restored. Holds the run record's lock meanwhile,
// raising RestoreLocked while a run holds it. Once all is back, the record is as it was
// before the run: put back from the backup where it kept it, cleared where there was none.
// The temporary files that a killed restore or run left beside the files it names are
// removed first (a rewrite in place that was under way is finished from its whole copy), and
// a file already put back (it holds its original) or already removed counts as unchanged, so
// that a restore stopped or killed half way is finished by the same restore again.
// `stopRequested` is asked after each file: once it says yes, the file in hand is finished and
// the report comes back `interrupted`.
RestoreReport RestoreBackup(const std::filesystem::path& backupFolder,
                            const std::filesystem::path& envirDir, bool force,
                            BackupNamedBy namedBy, core::FileCalls& files,
                            const std::function<bool()>& stopRequested = {});

// The backup folder that the record of the latest run on `envirDir` names, read through
// `files`. Raises MessageError when the record is missing or names none.
std::filesystem::path RecordedBackupFolder(core::FileCalls& files,
                                           const std::filesystem::path& envirDir);

}  // namespace larkspan::core
