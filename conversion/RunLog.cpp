#include "RunLog.h"

#include "text/FileSystem.h"

namespace larkspan::conversion {

const std::filesystem::path& RunLog::WithFolder(const std::filesystem::path& path) {
  if (!text::IsExistingDirectory(path.parent_path())) text::CreateDirectories(path.parent_path());
  return path;
}

RunLog::RunLog(const std::filesystem::path& path) : file_(WithFolder(path)) {}

void RunLog::WriteNew(const std::vector<std::string>& entries, std::size_t& written) {
  if (written >= entries.size()) return;
  std::string lines;
  for (std::size_t i = written; i < entries.size(); ++i) {
    lines += entries[i];
    lines += "\r\n";
  }
  file_.Append(lines);
  written = entries.size();
}

}  // namespace larkspan::conversion
