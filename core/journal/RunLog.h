// The conversion log of one run, written as the run goes on: the entries of each script are
// in the file before the next script is changed, so that a run stopped by a full disk or a
// kill leaves the record of what it did.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/files/AppendingFile.h"

namespace larkspan::core {

class RunLog {
 public:
  // Creates the log at `path`, and its folder when missing. When a file of that name exists
  // (a run started within the same second), the log gets the first free name with a suffix
  // ("20261215103000-2.log"). Raises FileError. Every access goes through `calls`.
  RunLog(core::FileCalls& calls, const std::filesystem::path& path);

  // Writes the entries of `entries` from the first one not yet written on; `written` counts
  // those already in the log. Raises FileError.
  void WriteNew(const std::vector<AnsiString>& entries, std::size_t& written);

  const std::filesystem::path& path() const { return file_.path(); }

 private:
  static core::AppendingFile CreateFree(core::FileCalls& calls, const std::filesystem::path& path);

  core::AppendingFile file_;
};

}  // namespace larkspan::core
