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

bool StillAsWritten(const text::RootedTree& tree, const fs::path& file, const std::string& digest) {
  if (tree.LeadsOutside(file) || text::FileKindOf(tree, file) != text::FileKind::Regular) {
    return false;
  }
  return text::Sha256Hex(text::ReadWholeFile(tree, file)) == digest;
}

// The lock of the Envir directory's run record, so that no run works on the tree while it is
// put back; taken also when the tree keeps no record yet.
text::ProcessLock LockRunRecord(const text::RootedTree& tree, const fs::path& envirDir) {
  const fs::path recordFolder = PrepareRecordFolder(tree, envirDir);
  std::string heldBy;
  std::optional<text::ProcessLock> lock = text::ProcessLock::TryTake(
      tree, recordFolder / kLockFileName,
      "process " + std::to_string(text::platform::CurrentProcessId()) + " (restore)", heldBy);
  if (!lock) {
    throw RestoreLocked("cannot restore", envirDir, "a run is converting it (" + heldBy + ")");
  }
  return std::move(*lock);
}

// The record belongs to the run whose originals are back: the tree is as it was before it.
void ClearRunRecord(const text::RootedTree& tree, const fs::path& envirDir,
                    std::optional<text::ProcessLock>& lock) {
  const fs::path recordFolder = PrepareRecordFolder(tree, envirDir);
  const fs::path record = recordFolder / kRecordFileName;
  if (text::FileKindOf(tree, record) != text::FileKind::Missing) text::RemoveFile(tree, record);
  lock.reset();
  const fs::path lockFile = recordFolder / kLockFileName;
  if (text::FileKindOf(tree, lockFile) != text::FileKind::Missing) text::RemoveFile(tree, lockFile);
  // The folder stays when something else was put in it.
  tree.calls().RemoveFolderAt(tree.OpenFolderOf(recordFolder, "cannot remove folder"),
                              recordFolder.filename());
}

}  // namespace

RestoreRefused::RestoreRefused(std::vector<fs::path> changed)
    : std::runtime_error(RefusalText(changed)), changed_(std::move(changed)) {}

RestoreReport RestoreBackup(const fs::path& backupFolder, const fs::path& envirDir, bool force,
                            BackupNamedBy namedBy, text::FileCalls& files) {
  const text::RootedTree tree(envirDir, files);
  const BackupManifest manifest = ReadBackupManifest(backupFolder);
  // Another tree's originals would overwrite this one's files, also with force. A tree that
  // was moved since keeps its backup when the operator names it; one that a record in the tree
  // names must be of this very tree.
  std::optional<text::FileIdentity> backedUp = text::IdentityOf(manifest.envirDir);
  if ((backedUp && *backedUp != tree.identity()) ||
      (!backedUp && namedBy == BackupNamedBy::Record)) {
    throw text::FileError("cannot restore from", backupFolder,
                          "it holds the originals of the Envir directory '" +
                              text::DisplayFromPath(manifest.envirDir) + "', not of '" +
                              text::DisplayFromPath(envirDir) + "'");
  }
  const text::RootedTree backup(backupFolder, files);
  std::optional<text::ProcessLock> lock = LockRunRecord(tree, envirDir);
  if (!force) {
    std::vector<fs::path> changed;
    for (const BackedUpFile& file : manifest.files) {
      if (file.digest && !StillAsWritten(tree, envirDir / file.relative, *file.digest)) {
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
      // A copy is read only as the file it is: a link in the backup could carry another
      // file's contents into the tree.
      text::RequireOwnFile(backup, original, "cannot restore from");
      const std::string contents = text::ReadWholeFile(backup, original);
      text::CreateDirectories(tree, target.parent_path());
      text::ReplaceOwnFile(tree, target, contents);
      text::CopyTimesAndPermissions(tree, original, target);
      report.restored.push_back(file.relative);
    } else if (file.created && file.digest &&
               text::FileKindOf(tree, target) != text::FileKind::Missing) {
      // Only a file the run did write: a creation that failed left none of its own.
      text::RemoveFile(tree, target);
      report.removed.push_back(file.relative);
    }
  }
  ClearRunRecord(tree, envirDir, lock);
  return report;
}

}  // namespace larkspan::conversion
