/*
 * Claims an unused file name for a log and appends entries to it in batches. The constructor makes
 * the folder if needed and tries names until one can be created. The caller keeps the count of
 * entries written, so passing the same growing list again adds only its new ones.
 */
#include "core/journal/RunLog.h"

#include "core/files/FileSystem.h"

namespace larkspan::core {

namespace fs = std::filesystem;

core::AppendingFile RunLog::CreateFree(core::FileCalls& calls, const fs::path& path) {
  if (!core::IsExistingDirectory(calls, path.parent_path())) {
    core::CreateDirectories(calls, path.parent_path());
  }
  // Creating a name that must not exist yet also keeps two runs of one second apart.
  constexpr int kMostSuffixes = 1000;
  // For "run.log" the tries are "run.log", "run-2.log" and so on up to "run-1000.log".
  for (int suffix = 1; suffix <= kMostSuffixes; ++suffix) {
    fs::path name = path;
    if (suffix > 1) {
      name.replace_filename(path.stem().native() + fs::path("-" + std::to_string(suffix)).native() +
                            path.extension().native());
    }
    if (auto file = core::AppendingFile::CreateUnlessExists(calls, name)) return std::move(*file);
  }
  throw core::FileError(MessageId::CannotCreateFile, path, MessageId::EveryLogNameTaken);
}

RunLog::RunLog(core::FileCalls& calls, const fs::path& path) : file_(CreateFree(calls, path)) {}

void RunLog::WriteNew(const std::vector<AnsiString>& entries, std::size_t& written) {
  if (written >= entries.size()) return;
  std::string lines;
  for (std::size_t i = written; i < entries.size(); ++i) {
    lines += entries[i].bytes();
    lines += "\r\n";
  }
  file_.Append(lines);
  // Moved on only once Append has returned: if it throws, the count stays as it was.
  written = entries.size();
}

}  // namespace larkspan::core
