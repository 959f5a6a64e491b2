// A file written piece by piece while a run goes on, such as the conversion log: each piece
// is in the file when Append returns, so a run that fails or is killed leaves what it had
// written, and a file that cannot take more stops the run before its next change.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/NativeFile.h"

namespace larkspan::text {

class AppendingFile {
 public:
  // Creates the file, in place of one of the same name, after checking that its folder
  // takes at least a few kilobytes more. Raises FileError.
  explicit AppendingFile(const std::filesystem::path& path);

  // Raises FileError naming the file.
  void Append(std::string_view bytes);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  platform::File file_;
};

}  // namespace larkspan::text
