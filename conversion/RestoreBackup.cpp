#include "RestoreBackup.h"

#include <string>

#include "BackupManifest.h"
#include "RunRecord.h"
#include "text/FileCopy.h"
#include "text/FileSystem.h"
#include "text/PathText.h"
#include "text/ProcessLock.h"
#include "text/Sha256.h"

namespace larkspan::conversion {
namespace fs = std::filesystem;

namespace {

std::string RefusalText(const std::vector<fs::path>& changed) {
  std::string text =
      "the Envir directory was changed after the run; restoring would lose what changed in:";
  for (const fs::path& file : changed) text += "\n  " + text::DisplayFromPath(file);
  return text;
}

bool StillAsWritten(const fs::path& file, const std::string& digest) {
  if (text::FileKindOf(file) != text::FileKind::Regular) return false;
  return text::Sha256Hex(text::ReadWholeFile(file)) == digest;
}

// The lock of the Envir directory's run record, so that no run works on the tree while it is
// put back. Nothing when the tree keeps no record.
std::optional<text::ProcessLock> LockRunRecord(const fs::path& envirDir) {
  const fs::path recordFolder = envirDir / kRecordFolderName;
  if (!text::IsExistingDirectory(recordFolder)) return std::nullopt;
  std::string heldBy;
  std::optional<text::ProcessLock> lock = text::ProcessLock::TryTake(
      recordFolder / kLockFileName,
      "process " + std::to_string(text::platform::CurrentProcessId()) + " (restore)", heldBy);
  if (!lock) {
    throw RestoreLocked("cannot restore", envirDir, "a run is converting it (" + heldBy + ")");
  }
  return lock;
}

// The record belongs to the run whose originals are back: the tree is as it was before it.
void ClearRunRecord(const fs::path& envirDir, std::optional<text::ProcessLock>& lock) {
  const fs::path recordFolder = envirDir / kRecordFolderName;
  const fs::path record = recordFolder / kRecordFileName;
  if (text::FileKindOf(record) != text::FileKind::Missing) text::RemoveFile(record);
  lock.reset();
  const fs::path lockFile = recordFolder / kLockFileName;
  if (text::FileKindOf(lockFile) != text::FileKind::Missing) text::RemoveFile(lockFile);
  std::error_code notEmpty;
  fs::remove(recordFolder, notEmpty);  // stays when something else was put in it
}

}  // namespace

RestoreRefused::RestoreRefused(std::vector<fs::path> changed)
    : std::runtime_error(RefusalText(changed)), changed_(std::move(changed)) {}

RestoreReport RestoreBackup(const fs::path& backupFolder, const fs::path& envirDir, bool force) {
  const BackupManifest manifest = ReadBackupManifest(backupFolder);
  // Another tree's originals would overwrite this one's files, also with force. A tree that
  // was moved since keeps its backup.
  std::optional<text::FileIdentity> backedUp = text::IdentityOf(manifest.envirDir);
  if (backedUp && backedUp != text::IdentityOf(envirDir)) {
    throw text::FileError("cannot restore from", backupFolder,
                          "it holds the originals of the Envir directory '" +
                              text::DisplayFromPath(manifest.envirDir) + "', not of '" +
                              text::DisplayFromPath(envirDir) + "'");
  }
  std::optional<text::ProcessLock> lock = LockRunRecord(envirDir);
  if (!force) {
    std::vector<fs::path> changed;
    for (const BackedUpFile& file : manifest.files) {
      if (file.digest && !StillAsWritten(envirDir / file.relative, *file.digest)) {
        changed.push_back(file.relative);
      }
    }
    if (!changed.empty()) throw RestoreRefused(std::move(changed));
  }
  RestoreReport report;
  for (const BackedUpFile& file : manifest.files) {
    const fs::path target = envirDir / file.relative;
    if (file.original) {
      const fs::path original = backupFolder / file.relative;
      if (!text::IsExistingDirectory(target.parent_path())) {
        text::CreateDirectories(target.parent_path());
      }
      text::ReplaceFile(target, text::ReadWholeFile(original));
      text::CopyTimesAndPermissions(original, target);
      report.restored.push_back(file.relative);
    } else if (file.created && file.digest && text::FileKindOf(target) != text::FileKind::Missing) {
      // Only a file the run did write: a creation that failed left none of its own.
      text::RemoveFile(target);
      report.removed.push_back(file.relative);
    }
  }
  ClearRunRecord(envirDir, lock);
  return report;
}

}  // namespace larkspan::conversion
