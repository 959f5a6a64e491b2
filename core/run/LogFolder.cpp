#include "core/run/LogFolder.h"

#include <cstdio>

#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

fs::path MakeLogPath(const std::tm& localTime) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.log", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  return fs::absolute(kLogFolderName) / name;
}

void CreateLogFolder(FileCalls& calls) {
  if (!core::IsExistingDirectory(calls, kLogFolderName))
    core::CreateDirectories(calls, kLogFolderName);
}

}  // namespace larkspan::core
