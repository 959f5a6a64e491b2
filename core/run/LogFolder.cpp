#include "core/run/LogFolder.h"

#include "core/files/FileSystem.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core {

void CreateLogFolder(FileCalls& calls) {
  if (!core::IsExistingDirectory(calls, kLogFolderName)) core::CreateDirectories(kLogFolderName);
}

}  // namespace larkspan::core
