// Where the steps' outputs go: the seam between computing a file's new contents and putting
// them under the Envir directory. A run is given one writer; a preview's writer changes
// nothing, a backup's copies each original away before the file is replaced.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/FileSystem.h"

namespace larkspan::core {

// A file of the Envir directory that a step puts its output in.
struct OutputFile {
  const std::filesystem::path& path;      // absolute, as the step named it
  const std::filesystem::path& relative;  // below the Envir directory
  bool exists;                            // whether the file was there before
  const core::RootedTree& tree;           // the Envir directory, the only place written
  // The names (hard links) of the file known to lie in the tree: one with more is not written.
  const core::NamesInTree* namesInTree = nullptr;
  // Where a replacement waits to be put in place with others (see ReplaceFile); none puts it
  // in place at once.
  core::ReplacementBatch* batch = nullptr;
  // How the file was found and read, when a walk found it: it is replaced through the folder
  // the walk holds, and only while it is still the file read (see ReplaceWalkedFile).
  const core::WalkedRead* walked = nullptr;
  // What the file must still be when it is replaced, for one the run read without a walk.
  const core::ExpectedOriginal* expected = nullptr;
};

class EnvirWriter {
 public:
  virtual ~EnvirWriter() = default;

  // Whether what is written reaches the Envir directory (false for a preview).
  virtual bool ChangesTree() const = 0;
  // Where the originals are kept, when the writer keeps them.
  virtual std::filesystem::path OriginalsFolder() const { return {}; }
  // Replaces or creates the file (see ReplaceFile). Returns what the new file could not
  // keep (UTF-8, one item a line). Raises FileError, leaving the file untouched.
  virtual std::string Replace(const OutputFile& file, std::string_view contents) = 0;
  // The same with the contents that `produce` writes, piece by piece; by default they are
  // gathered and passed to Replace.
  virtual std::string ReplaceWith(const OutputFile& file, const core::ContentsProducer& produce);
  // Puts on disk what the writer keeps beside the files it writes (the originals), before a
  // file changes. Raises FileError.
  virtual void PutKeptOnDisk() {}
  // Removes a file of `tree` that a killed run left. Raises FileError.
  virtual void Remove(const core::RootedTree& tree, const std::filesystem::path& path) = 0;
  // Finishes a rewrite in place that a killed run left (see FinishInterruptedRewrite).
  virtual core::InterruptedRewrite FinishInterruptedRewrite(
      const core::RootedTree& tree, const std::filesystem::path& copy,
      const core::NamesInTree& namesInTree) = 0;
};

// Writes to the disk.
class DiskWriter : public EnvirWriter {
 public:
  bool ChangesTree() const override { return true; }
  std::string Replace(const OutputFile& file, std::string_view contents) override;
  std::string ReplaceWith(const OutputFile& file, const core::ContentsProducer& produce) override;
  void Remove(const core::RootedTree& tree, const std::filesystem::path& path) override;
  core::InterruptedRewrite FinishInterruptedRewrite(const core::RootedTree& tree,
                                                    const std::filesystem::path& copy,
                                                    const core::NamesInTree& namesInTree) override;
};

// Writes nothing: every step computes its output as a real run would, and the output only
// goes to the run's report of changes.
class PreviewWriter : public EnvirWriter {
 public:
  bool ChangesTree() const override { return false; }
  std::string Replace(const OutputFile& file, std::string_view contents) override;
  void Remove(const core::RootedTree& tree, const std::filesystem::path& path) override;
  // A preview cannot show what the run does after finishing such a rewrite: raises
  // FileError naming the copy.
  core::InterruptedRewrite FinishInterruptedRewrite(const core::RootedTree& tree,
                                                    const std::filesystem::path& copy,
                                                    const core::NamesInTree& namesInTree) override;
};

}  // namespace larkspan::core
