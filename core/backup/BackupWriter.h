// A writer that keeps the originals: before a file of the Envir directory is replaced, its
// original is copied to the backup folder under the same relative path; the files the run
// creates and a digest of what it writes go to the folder's manifest.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "core/files/AppendingFile.h"
#include "core/outputs/EnvirWriter.h"

namespace larkspan::core {

class BackupFolder {
 public:
  // The folder and its manifest are created when the first file is about to be written, so
  // that a run which writes nothing leaves no folder. The copies and the manifest are written
  // through `calls`.
  BackupFolder(const std::filesystem::path& folder, const std::filesystem::path& envirDir,
               core::FileCalls& calls);
  // A folder that the run names itself: it must not exist yet, not even as a link, and is
  // made anew, so that a name planted there cannot take the copies elsewhere.
  enum class Made { ByTheOperator, New };
  BackupFolder(const std::filesystem::path& folder, const std::filesystem::path& envirDir,
               core::FileCalls& calls, Made made);

  const std::filesystem::path& path() const { return folder_; }

  // Refuses a folder inside the Envir directory, where the run would take the copies for
  // scripts, and one that holds a backup already, whose originals this run's would mix with
  // (any name at all, for a folder made anew). Raises FileError.
  void CheckUsable() const;

  // Keeps the original of a file about to be replaced, or notes that the run creates it; once
  // per file, so that a file written by two steps keeps its first original. Raises
  // FileError when the copy fails: the file must then not be touched. Checks the folder
  // as CheckUsable does first.
  void BeforeWriting(const OutputFile& file);
  // Notes the digest of what was written. Raises FileError.
  void Written(const OutputFile& file, std::string_view contents);

 private:
  void Open();
  void Note(const std::string& line);

  std::filesystem::path folder_;
  std::filesystem::path envirDir_;
  core::FileCalls& calls_;
  Made made_ = Made::ByTheOperator;
  std::optional<core::AppendingFile> manifest_;
  std::optional<core::RootedTree> tree_;  // the backup folder, once it exists
  std::set<std::filesystem::path::string_type> seen_;
};

class BackingUpWriter : public EnvirWriter {
 public:
  BackingUpWriter(EnvirWriter& inner, BackupFolder& backup) : inner_(inner), backup_(backup) {}

  bool ChangesTree() const override { return inner_.ChangesTree(); }
  std::filesystem::path OriginalsFolder() const override { return backup_.path(); }
  void Prepare() override { backup_.CheckUsable(); }
  std::string Replace(const OutputFile& file, std::string_view contents) override;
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
  BackupFolder& backup_;
};

}  // namespace larkspan::core
