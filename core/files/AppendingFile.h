// A file written piece by piece while a run goes on, such as the conversion log: each piece
// is in the file when Append returns, so a run that fails or is killed leaves what it had
// written, and a file that cannot take more stops the run before its next change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/files/FileCalls.h"
#include "core/files/RootedTree.h"
#include "core/files/platform/NativeFile.h"

namespace larkspan::core {

class AppendingFile {
 public:
  // Each way of starting first checks that the file's folder takes at least a few kilobytes
  // more, and raises FileError naming the file.

  // Creates the file, in place of one of the same name.
  AppendingFile(FileCalls& calls, const std::filesystem::path& path);
  // Creates the file only if no file of that name exists; nothing when one does.
  static std::optional<AppendingFile> CreateUnlessExists(FileCalls& calls,
                                                         const std::filesystem::path& path);
  // Writes on after the first `keep` bytes of the existing file; what followed is cut off.
  // The file is one of `tree`, reached through its calls.
  static AppendingFile Continue(const RootedTree& tree, const std::filesystem::path& path,
                                std::uint64_t keep);

  AppendingFile(AppendingFile&&) = default;
  AppendingFile& operator=(AppendingFile&&) = default;

  // Raises FileError naming the file.
  void Append(std::string_view bytes);
  // Puts what was appended on disk. Raises FileError naming the file.
  void PutOnDisk();

  const std::filesystem::path& path() const { return path_; }

 private:
  AppendingFile() = default;
  static AppendingFile Continue(AppendingFile continued, std::uint64_t keep);
  // Opens the folder and checks that it takes more; raises FileError naming `path_`.
  platform::Folder OpenCheckedFolder();

  std::filesystem::path path_;
  FileCalls* calls_ = nullptr;
  const RootedTree* tree_ = nullptr;
  platform::File file_;
};

}  // namespace larkspan::core
