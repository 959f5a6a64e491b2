/*
 * Makes sure the log folder exists, leaving one that is already there untouched.
 */
#include "LogFolder.h"

#include "ConversionRun.h"
#include "text/FileSystem.h"

namespace larkspan::conversion {

void CreateLogFolder() {
  if (!text::IsExistingDirectory(kLogFolderName)) text::CreateDirectories(kLogFolderName);
}

}  // namespace larkspan::conversion
