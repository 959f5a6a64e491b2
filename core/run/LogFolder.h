// The folder of the conversion logs, and the name of a run's log in it.
#pragma once

#include <ctime>
#include <filesystem>

#include "core/files/FileCalls.h"

namespace larkspan::core {

// The folder of the conversion logs, below the working directory.
inline constexpr const char* kLogFolderName = "Logs";

// Logs/<yyyyMMddHHmmss>.log below the working directory, for the given local time.
std::filesystem::path MakeLogPath(const std::tm& localTime);

// Creates Logs below the working directory, with missing parents, unless it exists.
// Raises FileError when it cannot be created.
void CreateLogFolder(FileCalls& calls);

}  // namespace larkspan::core
