/*
 * Keeps the log file of one run, created under a name no other file has and extended as entries
 * arrive.
 */
#include "RunLog.h"

#include "text/FileSystem.h"

namespace larkspan::conversion {

namespace fs = std::filesystem;

text::AppendingFile RunLog::CreateFree(const fs::path& path) {
  if (!text::IsExistingDirectory(path.parent_path())) text::CreateDirectories(path.parent_path());
  // Creating a name that must not exist yet also keeps two runs of one second apart.
  constexpr int kMostSuffixes = 1000;
  // The first try uses the plain name, later ones "-2" to "-1000" before the extension: "x.log",
  // then "x-2.log".
  for (int suffix = 1; suffix <= kMostSuffixes; ++suffix) {
    fs::path name = path;
    if (suffix > 1) {
      name.replace_filename(path.stem().native() + fs::path("-" + std::to_string(suffix)).native() +
                            path.extension().native());
    }
    if (auto file = text::AppendingFile::CreateUnlessExists(name)) return std::move(*file);
  }
  throw text::FileError("cannot create file", path, "every name of this second is taken");
}

RunLog::RunLog(const fs::path& path) : file_(CreateFree(path)) {}

// The counter belongs to one list and marks how many of its entries are in the file; a caller that
// clears the list must reset it, or new entries are passed over.
void RunLog::WriteNew(const std::vector<std::string>& entries, std::size_t& written) {
  if (written >= entries.size()) return;
  std::string lines;
  for (std::size_t i = written; i < entries.size(); ++i) {
    lines += entries[i];
    lines += "\r\n";
  }
  file_.Append(lines);
  // Advanced only after the append, so entries whose append threw still count as unwritten.
  written = entries.size();
}

}  // namespace larkspan::conversion
