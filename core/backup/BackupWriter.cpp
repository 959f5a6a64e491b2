#include "core/backup/BackupWriter.h"

#include "core/backup/BackupManifest.h"
#include "core/backup/DefaultBackupFolder.h"
#include "core/files/FileCopy.h"
#include "core/files/FileSystem.h"
#include "core/files/Sha256.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// Whether the backup folder would lie inside the Envir directory (see LiesWithin).
bool LiesInside(core::FileCalls& calls, const fs::path& folder, const fs::path& envirDir) {
  // What cannot be told apart from the Envir directory is not used.
  return !core::IdentityOf(calls, envirDir) || core::LiesWithin(calls, folder, envirDir);
}

}  // namespace

BackupFolder::BackupFolder(const fs::path& folder, const fs::path& envirDir, core::FileCalls& calls)
    : folder_(core::AbsolutePath(folder)), envirDir_(envirDir), calls_(calls) {}

BackupFolder::BackupFolder(const fs::path& folder, const fs::path& envirDir, core::FileCalls& calls,
                           Made made)
    : BackupFolder(folder, envirDir, calls) {
  made_ = made;
}

void BackupFolder::CheckUsable() const {
  if (LiesInside(calls_, folder_, envirDir_)) {
    throw core::FileError(MessageId::CannotBackUpTo, folder_, MessageId::BackupFolderInsideEnvir);
  }
  if (made_ == Made::Continued) return;
  const fs::path manifest = folder_ / kBackupManifestName;
  if (made_ == Made::New ? NameTaken(calls_, folder_)
                         : core::FileKindOf(calls_, manifest) != core::FileKind::Missing) {
    throw core::FileError(MessageId::CannotBackUpTo, folder_, core::MessageId::BackupFolderTaken);
  }
}

void BackupFolder::Open() {
  if (manifest_) return;
  CheckUsable();
  if (made_ == Made::Continued) {
    Continue();
    return;
  }
  const fs::path manifest = folder_ / kBackupManifestName;
  if (made_ == Made::New) {
    // Made here and now, in the folder above it: a name that appeared since is not taken over.
    core::platform::Folder parent;
    std::error_code error = calls_.OpenFolder(folder_.parent_path(), parent);
    if (!error) error = calls_.CreateFolderAt(parent, folder_.filename());
    if (error == std::errc::file_exists) {
      throw core::FileError(MessageId::CannotBackUpTo, folder_, core::MessageId::BackupFolderTaken);
    }
    if (error) throw core::FileError(MessageId::CannotCreateFolder, folder_, error);
    // The record names the folder before the first original is kept in it: the folder's name
    // must be on disk by then.
    if (std::error_code notOnDisk = calls_.FlushFolder(parent)) {
      throw core::FileError(MessageId::CannotCreateFolder, folder_, notOnDisk);
    }
  } else {
    core::CreateDirectories(calls_, folder_);
  }
  tree_.emplace(folder_, calls_);
  manifest_.emplace(calls_, manifest);
  Note(ManifestHeaderLine());
  Note(ManifestEnvirLine(envirDir_));
  // A resume takes up the backup that the record names only when its manifest says whose it
  // is, so the manifest's start is on disk before the record is.
  manifest_->PutOnDisk();
  const core::platform::Folder folder = tree_->OpenRoot();
  if (std::error_code error = calls_.FlushFolder(folder)) {
    throw core::FileError(MessageId::CannotWriteFile, manifest, error);
  }
}

void BackupFolder::Continue() {
  BackupManifest earlier;
  try {
    earlier = ReadBackupManifest(calls_, folder_);
  } catch (const core::FileError& failure) {
    throw core::FileError(MessageId::CannotContinueBackup, failure.path(), failure.reason());
  }
  // As a restore from the folder that a record names: of this very Envir directory.
  const std::optional<core::FileIdentity> backedUp = core::IdentityOf(calls_, earlier.envirDir);
  if (!backedUp || backedUp != core::IdentityOf(calls_, envirDir_)) {
    throw core::FileError(MessageId::CannotContinueBackup, folder_,
                          Message(MessageId::BackupOfAnotherEnvir, {earlier.envirDir, envirDir_}));
  }
  // Kept or created by the earlier run: those files may be converted already.
  for (const BackedUpFile& file : earlier.files) {
    if (file.original || file.created) seen_.insert(file.relative.native());
  }
  tree_.emplace(folder_, calls_);
  manifest_.emplace(
      core::AppendingFile::Continue(*tree_, folder_ / kBackupManifestName, earlier.wholeBytes));
}

void BackupFolder::RemoveIfUnused() {
  if (made_ != Made::New || !manifest_ || noted_) return;
  manifest_.reset();
  // What cannot be removed stays: a folder with the start of a manifest, which names no file.
  core::platform::Folder folder;
  core::platform::Folder parent;
  if (!calls_.OpenFolder(folder_, folder) && !calls_.RemoveAt(folder, kBackupManifestName) &&
      !calls_.OpenFolder(folder_.parent_path(), parent)) {
    calls_.RemoveFolderAt(parent, folder_.filename());
  }
  tree_.reset();
}

void BackupFolder::Note(const std::string& line) {
  manifest_->Append(line + "\r\n");
}

void BackupFolder::NoteOnceOnDisk(const std::string& line) {
  notNoted_ += line;
  notNoted_ += "\r\n";
}

void BackupFolder::BeforeWriting(const OutputFile& file) {
  if (!manifest_) Open();
  if (!seen_.insert(file.relative.native()).second) return;
  noted_ = true;
  if (!file.exists) {
    NoteOnceOnDisk(ManifestCreatedLine(file.relative));
    return;
  }
  const fs::path copy = folder_ / file.relative;
  try {
    core::CreateDirectories(*tree_, copy.parent_path());
    // From the disk, as the file is now: an edit made since the step read it is kept too.
    core::CopyFileKeepingTimes(file.tree, file.path, *tree_, copy);
  } catch (...) {
    seen_.erase(file.relative.native());
    throw;
  }
  NoteOnceOnDisk(ManifestOriginalLine(file.relative));
  notOnDisk_.push_back(copy);
}

void BackupFolder::KeepEarlierRecord(std::string_view record) {
  if (!manifest_) Open();
  noted_ = true;
  core::ReplaceOwnFile(*tree_, folder_ / kEarlierRecordName, record);
  notOnDisk_.push_back(folder_ / kEarlierRecordName);
  NoteOnceOnDisk(ManifestRecordLine(kEarlierRecordName));
  PutOnDisk();
}

void BackupFolder::PutOnDisk() {
  if (!manifest_ || !tree_) return;
  core::FileCalls& calls = tree_->calls();
  const platform::Folder root = tree_->OpenRoot();
  const platform::Durability durability = calls.DurabilityOf(root);
  if (durability == platform::Durability::WholeFileSystem) {
    if (std::error_code error = calls.SyncFileSystemOf(root)) {
      throw FileError(MessageId::CannotWriteFile, folder_, error);
    }
  } else if (durability == platform::Durability::EachFile) {
    for (const fs::path& copy : notOnDisk_) {
      const platform::Folder folder = tree_->OpenFolderOf(copy, MessageId::CannotWriteFile);
      platform::File file;
      platform::FileFacts facts;
      std::error_code error = calls.OpenForReadingAt(folder, copy.filename(), file, facts,
                                                     platform::LinkAtName::Refuse);
      if (!error) error = calls.FlushToDisk(file);
      if (!error) error = calls.FlushFolder(folder);
      if (error) throw FileError(MessageId::CannotWriteFile, copy, error);
    }
  }
  // The manifest names an original only once the copy is on disk: a resumed run keeps what
  // the manifest names, and a restore puts it back.
  notOnDisk_.clear();
  if (!notNoted_.empty()) {
    manifest_->Append(notNoted_);
    notNoted_.clear();
  }
  manifest_->PutOnDisk();
}

void BackupFolder::Written(const OutputFile& file, std::string_view contents) {
  WrittenWithDigest(file, core::Sha256Hex(contents));
}

void BackupFolder::WrittenWithDigest(const OutputFile& file, const std::string& digest) {
  NoteOnceOnDisk(ManifestWroteLine(file.relative, digest));
}

std::string BackingUpWriter::Replace(const OutputFile& file, std::string_view contents) {
  if (!backup_) return inner_.Replace(file, contents);
  backup_->BeforeWriting(file);
  std::string notKept = inner_.Replace(file, contents);
  backup_->Written(file, contents);
  return notKept;
}

namespace {

// Passes what is written on, and digests it on the way.
class DigestingSink : public core::ContentsSink {
 public:
  DigestingSink(core::ContentsSink& next, core::Sha256Stream& digest)
      : next_(next), digest_(digest) {}
  void Write(std::string_view bytes) override {
    digest_.Add(bytes);
    next_.Write(bytes);
  }

 private:
  core::ContentsSink& next_;
  core::Sha256Stream& digest_;
};

}  // namespace

std::string BackingUpWriter::ReplaceWith(const OutputFile& file,
                                         const core::ContentsProducer& produce) {
  if (!backup_) return inner_.ReplaceWith(file, produce);
  backup_->BeforeWriting(file);
  core::Sha256Stream digest;
  std::string notKept = inner_.ReplaceWith(file, [&](core::ContentsSink& sink) {
    DigestingSink digesting(sink, digest);
    produce(digesting);
  });
  backup_->WrittenWithDigest(file, digest.Hex());
  return notKept;
}

}  // namespace larkspan::core
