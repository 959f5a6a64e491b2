// The folder of the conversion logs.
#pragma once

#include "core/files/FileCalls.h"

namespace larkspan::core {

// Creates Logs below the working directory, with missing parents, unless it exists.
// Raises FileError when it cannot be created.
void CreateLogFolder(FileCalls& calls);

}  // namespace larkspan::core
