// The folder of the conversion logs.
#pragma once

namespace larkspan::conversion {

// Creates Logs below the working directory, with missing parents, unless it exists.
// Raises text::FileError when it cannot be created.
void CreateLogFolder();

}  // namespace larkspan::conversion
