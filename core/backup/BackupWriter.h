// A writer that keeps the originals: before a file of the Envir directory is replaced, its
// original is copied to the backup folder under the same relative path; the files the run
// creates and a digest of what it writes go to the folder's manifest.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/files/AppendingFile.h"
#include "core/outputs/EnvirWriter.h"

namespace larkspan::core {

class BackupFolder {
 public:
  // The folder and its manifest are created by Open, or when the first file is about to be
  // written. The copies and the manifest are written through `calls`.
  BackupFolder(const std::filesystem::path& folder, const std::filesystem::path& envirDir,
               core::FileCalls& calls);
  // New: a folder that the run names itself: it must not exist yet, not even as a link, and is
  // made anew, so that a name planted there cannot take the copies elsewhere. Continued: the
  // backup of the unfinished run that this run finishes, as its record names it: it must hold
  // a manifest of this very Envir directory, which goes on after its last whole line.
  enum class Made { ByTheOperator, New, Continued };
  BackupFolder(const std::filesystem::path& folder, const std::filesystem::path& envirDir,
               core::FileCalls& calls, Made made);

  const std::filesystem::path& path() const { return folder_; }

  // Refuses a folder inside the Envir directory, where the run would take the copies for
  // scripts, and one that holds a backup already, whose originals this run's would mix with
  // (any name at all, for a folder made anew). Raises FileError.
  void CheckUsable() const;

  // Makes the folder and starts its manifest, or, for a continued backup, reads its manifest
  // and writes on after it: a file the earlier run kept or created keeps that first entry.
  // Checks the folder as CheckUsable does first. Raises FileError.
  void Open();
  // Removes a folder made anew by Open that holds nothing but the start of its manifest, for a
  // run that ends before its record names the folder.
  void RemoveIfUnused();

  // Keeps the original of a file about to be replaced, or notes that the run creates it; once
  // per file, so that a file written by two steps keeps its first original. Raises
  // FileError when the copy fails: the file must then not be touched. Opens the folder
  // first when Open was not called.
  void BeforeWriting(const OutputFile& file);
  // Keeps the Envir directory's run record as it is before the run replaces it, so that a
  // restore puts it back; on disk, with the manifest's line for it, when this returns. Opens
  // the folder first when Open was not called. Raises FileError.
  void KeepEarlierRecord(std::string_view record);
  // Notes the digest of what was written. Raises FileError.
  void Written(const OutputFile& file, std::string_view contents);
  void WrittenWithDigest(const OutputFile& file, const std::string& digest);
  // Puts the originals kept and the manifest on disk. Raises FileError.
  void PutOnDisk();

 private:
  void Continue();
  void Note(const std::string& line);
  // A line the manifest takes when the originals kept so far are on disk (see PutOnDisk).
  void NoteOnceOnDisk(const std::string& line);

  std::filesystem::path folder_;
  std::filesystem::path envirDir_;
  core::FileCalls& calls_;
  Made made_ = Made::ByTheOperator;
  std::optional<core::AppendingFile> manifest_;
  std::optional<core::RootedTree> tree_;  // the backup folder, once it exists
  std::set<std::filesystem::path::string_type> seen_;
  // The originals kept since they were last put on disk, on a file system that is not synced
  // as a whole.
  std::vector<std::filesystem::path> notOnDisk_;
  std::string notNoted_;  // the manifest's lines that wait for them
  bool noted_ = false;    // a file was kept or noted since Open
};

// Passes everything on to `inner`, keeping the originals in a backup once KeepIn has named
// one: the run decides where they go only after its questions are answered.
class BackingUpWriter : public EnvirWriter {
 public:
  explicit BackingUpWriter(EnvirWriter& inner) : inner_(inner) {}
  BackingUpWriter(EnvirWriter& inner, BackupFolder& backup) : inner_(inner), backup_(&backup) {}

  void KeepIn(BackupFolder& backup) { backup_ = &backup; }

  bool ChangesTree() const override { return inner_.ChangesTree(); }
  std::filesystem::path OriginalsFolder() const override {
    return backup_ ? backup_->path() : inner_.OriginalsFolder();
  }
  std::string Replace(const OutputFile& file, std::string_view contents) override;
  std::string ReplaceWith(const OutputFile& file, const core::ContentsProducer& produce) override;
  void PutKeptOnDisk() override {
    if (backup_) backup_->PutOnDisk();
    inner_.PutKeptOnDisk();
  }
  // The leftovers of a killed run are the tool's own files: they are not kept.
  void Remove(const core::RootedTree& tree, const std::filesystem::path& path) override {
    inner_.Remove(tree, path);
  }
  core::InterruptedRewrite FinishInterruptedRewrite(const core::RootedTree& tree,
                                                    const std::filesystem::path& copy,
                                                    const core::NamesInTree& namesInTree) override {
    return inner_.FinishInterruptedRewrite(tree, copy, namesInTree);
  }

 private:
  EnvirWriter& inner_;
  BackupFolder* backup_ = nullptr;
};

}  // namespace larkspan::core
