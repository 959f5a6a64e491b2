#include "core/backup/RestoreBackup.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/backup/BackupManifest.h"
#include "core/encoding/PathText.h"
#include "core/files/FileCopy.h"
#include "core/files/FileSystem.h"
#include "core/files/ProcessLock.h"
#include "core/files/ReplacementBatch.h"
#include "core/files/Sha256.h"
#include "core/journal/RunRecord.h"
#include "core/messages/MessageWording.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

std::string RefusalText(const std::vector<fs::path>& changed) {
  std::string text = Worded(Message(MessageId::ChangedAfterRun), MessageLanguage::English).bytes();
  for (const fs::path& file : changed) text += "\n  " + core::DisplayFromPath(file).bytes();
  return text;
}

bool StillAsWritten(const core::RootedTree& tree, const fs::path& file, const std::string& digest) {
  if (tree.LeadsOutside(file) || core::FileKindOf(tree, file) != core::FileKind::Regular) {
    return false;
  }
  return core::Sha256Hex(core::ReadWholeFile(tree, file)) == digest;
}

// Whether the file holds the same bytes as its original in the backup.
bool StillOriginal(const core::RootedTree& tree, const core::RootedTree& backup,
                   const fs::path& envirDir, const fs::path& backupFolder,
                   const fs::path& relative) {
  const fs::path file = envirDir / relative;
  const fs::path original = backupFolder / relative;
  if (tree.LeadsOutside(file) || core::FileKindOf(tree, file) != core::FileKind::Regular ||
      backup.LeadsOutside(original) ||
      core::FileKindOf(backup, original) != core::FileKind::Regular) {
    return false;
  }
  // Compared by their digests, so that only one of them is held at a time.
  const std::string digest = core::Sha256Hex(core::ReadWholeFile(tree, file));
  return core::Sha256Hex(core::ReadWholeFile(backup, original)) == digest;
}

// What a killed restore or run left beside the files this backup names, beside the run's
// record and in the Envir directory itself: temporary files are removed, a rewrite in place
// that was under way is finished from its whole copy, as a run does before it converts.
void ClearLeftovers(const core::RootedTree& tree, const fs::path& envirDir,
                    const BackupManifest& manifest) {
  // Below the Envir directory; the directory itself, empty, is known to be one.
  std::set<fs::path> folders{fs::path(), fs::path(kRecordFolderName)};
  for (const BackedUpFile& file : manifest.files) folders.insert(file.relative.parent_path());
  // A file rewritten in place has several names. Those in these folders are counted (each
  // folder once, however it is reached; a link is no name), so that a copy of a file whose
  // names all lie here is finished, and one with a name elsewhere is never written through.
  std::set<core::FileIdentity> foldersSeen;
  std::map<core::FileIdentity, std::uint64_t> names;
  std::vector<std::pair<fs::path, core::Leftover>> leftovers;
  for (const fs::path& below : folders) {
    const fs::path folder = below.empty() ? envirDir : envirDir / below;
    if (!below.empty() && (tree.LeadsOutside(folder) ||
                           core::FileKindOf(tree, folder) != core::FileKind::Directory)) {
      continue;
    }
    const std::optional<core::FileIdentity> identity =
        below.empty() ? tree.identity() : core::IdentityOf(tree, folder);
    if (!identity || !foldersSeen.insert(*identity).second) continue;
    const std::vector<core::DirectoryEntry> entries = core::ListDirectory(tree, folder);
    if (entries.empty()) continue;
    const core::platform::Folder open =
        tree.OpenFolderOf(folder / entries.front().name, MessageId::CannotFinishRewriting);
    for (const core::DirectoryEntry& entry : entries) {
      if (entry.isDirectory) continue;
      if (const core::Leftover kind = core::LeftoverKindOf(entry.name);
          kind != core::Leftover::None) {
        leftovers.emplace_back(folder / entry.name, kind);
        continue;
      }
      core::platform::FileFacts facts;
      if (!tree.calls().OwnFactsAt(open, entry.name, facts) &&
          facts.kind == core::FileKind::Regular) {
        ++names[facts.identity];
      }
    }
  }
  const core::NamesInTree namesInTree = [&names](const core::FileIdentity& file) {
    const auto found = names.find(file);
    return found == names.end() ? std::uint64_t{1} : found->second;
  };
  for (const auto& [path, kind] : leftovers) {
    // One already gone with its copy or marker is passed by.
    if (!core::IsExistingFile(tree, path)) continue;
    if (kind == core::Leftover::InPlaceCopy) {
      core::FinishInterruptedRewrite(tree, path, namesInTree);
    } else if (kind == core::Leftover::Temporary ||
               !core::IsExistingFile(tree, core::InPlaceCopyOf(path))) {
      core::RemoveFile(tree, path);
    }
  }
}

// The lock of the Envir directory's run record, so that no run works on the tree while it is
// put back; taken also when the tree keeps no record yet.
core::ProcessLock LockRunRecord(const core::RootedTree& tree, const fs::path& envirDir) {
  const fs::path recordFolder = PrepareRecordFolder(tree, envirDir);
  std::string heldBy;
  std::optional<core::ProcessLock> lock = core::ProcessLock::TryTake(
      tree, recordFolder / kLockFileName,
      "process " + std::to_string(core::platform::CurrentProcessId()) + " (restore)", heldBy);
  if (!lock) {
    throw RestoreLocked(MessageId::CannotRestore, envirDir,
                        Message(MessageId::RestoreWhileConverting, {Utf8String(heldBy)}));
  }
  return std::move(*lock);
}

// The record belongs to the run whose originals are back: the tree is as it was before it,
// and so is its record. A run that added a left-out step to a converted tree leaves the record
// of that conversion as it was before; one whose backup kept the record of before puts that
// back; otherwise the record goes.
void PutBackRunRecord(const core::RootedTree& tree, const core::RootedTree& backup,
                      const BackupManifest& manifest, const fs::path& envirDir,
                      const fs::path& backupFolder, std::optional<core::ProcessLock>& lock) {
  const fs::path recordFolder = PrepareRecordFolder(tree, envirDir);
  const fs::path record = recordFolder / kRecordFileName;
  std::optional<RunRecordContents> latest;
  try {
    latest = ReadRunRecord(tree, record);
  } catch (const core::FileError&) {
    // no record of this tool's: it goes as a whole
  }
  if (latest && latest->recordBeforeAdded && !latest->addedBackupFolder.empty() &&
      core::IdentityOf(tree, latest->addedBackupFolder) == core::IdentityOf(tree, backupFolder)) {
    const std::string contents = core::ReadWholeFile(tree, record);
    core::ReplaceOwnFile(tree, record, contents.substr(0, *latest->recordBeforeAdded));
    return;
  }
  if (manifest.earlierRecord) {
    const fs::path earlier = backupFolder / *manifest.earlierRecord;
    core::RequireOwnFile(backup, earlier, MessageId::CannotRestoreFrom);
    core::ReplaceOwnFile(tree, record, core::ReadWholeFile(backup, earlier));
    return;
  }
  if (core::FileKindOf(tree, record) != core::FileKind::Missing) core::RemoveFile(tree, record);
  lock.reset();
  const fs::path lockFile = recordFolder / kLockFileName;
  if (core::FileKindOf(tree, lockFile) != core::FileKind::Missing) core::RemoveFile(tree, lockFile);
  // The folder stays when something else was put in it.
  tree.calls().RemoveFolderAt(tree.OpenFolderOf(recordFolder, MessageId::CannotRemoveFolder),
                              recordFolder.filename());
}

}  // namespace

RestoreRefused::RestoreRefused(std::vector<fs::path> changed)
    : MessageError(Message(MessageId::ChangedAfterRun), RefusalText(changed)),
      changed_(std::move(changed)) {}

fs::path RecordedBackupFolder(core::FileCalls& files, const fs::path& envirDir) {
  const fs::path record = envirDir / kRecordFolderName / kRecordFileName;
  std::optional<RunRecordContents> latest =
      ReadRunRecord(core::RootedTree(envirDir, files), record);
  if (!latest || latest->header.backupFolder.empty()) {
    throw MessageError(Message(MessageId::RecordNamesNoBackup, {record}));
  }
  return latest->header.backupFolder;
}

RestoreReport RestoreBackup(const fs::path& backupFolder, const fs::path& envirDir, bool force,
                            BackupNamedBy namedBy, core::FileCalls& files,
                            const std::function<bool()>& stopRequested) {
  const core::RootedTree tree(envirDir, files);
  const BackupManifest manifest = ReadBackupManifest(files, backupFolder);
  // Another tree's originals would overwrite this one's files, also with force. A tree that
  // was moved since keeps its backup when the operator names it; one that a record in the tree
  // names must be of this very tree.
  std::optional<core::FileIdentity> backedUp = core::IdentityOf(files, manifest.envirDir);
  if ((backedUp && *backedUp != tree.identity()) ||
      (!backedUp && namedBy == BackupNamedBy::Record)) {
    throw core::FileError(MessageId::CannotRestoreFrom, backupFolder,
                          Message(MessageId::BackupOfAnotherEnvir, {manifest.envirDir, envirDir}));
  }
  const core::RootedTree backup(backupFolder, files);
  std::optional<core::ProcessLock> lock = LockRunRecord(tree, envirDir);
  auto stopping = [&stopRequested] { return stopRequested && stopRequested(); };
  RestoreReport report;
  ClearLeftovers(tree, envirDir, manifest);
  if (!force) {
    std::vector<fs::path> changed;
    for (const BackedUpFile& file : manifest.files) {
      if (stopping()) {
        report.interrupted = true;
        return report;
      }
      // A file that holds its original still (one the run never put in place, or one an
      // earlier restore put back) has nothing of the operator's to lose, nor has a file the
      // run created that is gone (an earlier restore removed it).
      const fs::path target = envirDir / file.relative;
      if (file.digest && !StillAsWritten(tree, target, *file.digest) &&
          !(file.original && StillOriginal(tree, backup, envirDir, backupFolder, file.relative)) &&
          !(file.created && !file.original && !tree.LeadsOutside(target) &&
            core::FileKindOf(tree, target) == core::FileKind::Missing)) {
        changed.push_back(file.relative);
      }
    }
    if (!changed.empty()) throw RestoreRefused(std::move(changed));
  }
  // The originals are put back in batches, each on disk before it takes its file's place;
  // their times and permissions follow once they are in place.
  core::ReplacementBatch batch(files);
  std::vector<const BackedUpFile*> waiting;
  auto putBack = [&] {
    std::size_t placed = 0;
    auto finish = [&] {
      for (std::size_t i = 0; i < placed; ++i) {
        core::CopyTimesAndPermissions(tree, backupFolder / waiting[i]->relative,
                                      envirDir / waiting[i]->relative);
        report.restored.push_back(waiting[i]->relative);
      }
      waiting.clear();
    };
    try {
      batch.Commit([&placed](std::size_t, std::string) { ++placed; });
    } catch (...) {
      finish();
      throw;
    }
    finish();
  };
  for (const BackedUpFile& file : manifest.files) {
    const fs::path target = envirDir / file.relative;
    if (file.original) {
      const fs::path original = backupFolder / file.relative;
      // A copy is read only as the file it is: a link in the backup could carry another
      // file's contents into the tree.
      core::RequireOwnFile(backup, original, MessageId::CannotRestoreFrom);
      const std::string contents = core::ReadWholeFile(backup, original);
      core::CreateDirectories(tree, target.parent_path());
      const std::size_t before = batch.size();
      core::ReplaceOwnFile(tree, target, contents, &batch);
      if (batch.size() > before) {
        waiting.push_back(&file);
      } else {
        core::CopyTimesAndPermissions(tree, original, target);
        report.restored.push_back(file.relative);
      }
      if (batch.full()) putBack();
    } else if (file.created && file.digest &&
               core::FileKindOf(tree, target) != core::FileKind::Missing) {
      // Only a file the run did write: a creation that failed left none of its own.
      core::RemoveFile(tree, target);
      report.removed.push_back(file.relative);
    }
    if (stopping()) {
      // What waits in the batch is put in place first: no temporary file stays behind.
      putBack();
      report.interrupted = true;
      return report;
    }
  }
  putBack();
  PutBackRunRecord(tree, backup, manifest, envirDir, backupFolder, lock);
  return report;
}

}  // namespace larkspan::core
