// The folder of the conversion logs, and the name of a run's log in it.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>

#include "core/files/FileCalls.h"
#include "core/journal/RunLog.h"
#include "core/messages/Message.h"

namespace larkspan::core {

// The folder of the conversion logs, below the working directory.
inline constexpr const char* kLogFolderName = "Logs";

// The user's own folder of logs, for a working directory where Logs cannot be made:
// %LOCALAPPDATA%\Larkspan\Logs on Windows, elsewhere $XDG_STATE_HOME/larkspan/logs
// (~/.local/state/larkspan/logs when that is not set). Empty when the system names no such
// folder.
std::filesystem::path UserLogFolder();

// Logs/<yyyyMMddHHmmss>.log below the working directory, for the given local time.
std::filesystem::path MakeLogPath(const std::tm& localTime);
// The same name in `folder`.
std::filesystem::path MakeLogPath(const std::filesystem::path& folder, const std::tm& localTime);

// Creates a run's log in Logs below the working directory (made when missing), or, when that
// cannot be made, in the user's own folder. A folder that lies inside the Envir directory
// `envirDir` is passed over: a link planted in the tree would lead the log out of it. Looks
// through `calls`. Raises FileError when neither folder takes the log: the user's own folder's
// when it lies inside, otherwise the working directory's.
RunLog CreateRunLog(FileCalls& calls, const std::filesystem::path& envirDir,
                    const std::tm& localTime);

// What the window found at its start.
struct LogFolderChoice {
  // Where the logs go; empty when neither folder can be made.
  std::filesystem::path folder;
  // Why Logs could not be made below the working directory, when it could not.
  std::optional<Message> workingFolderFailure;
  // Why the user's own folder could not be made either, when the system names one.
  std::optional<Message> userFolderFailure;
};

// Creates Logs below the working directory, with missing parents, unless it exists; when it
// cannot be made, the user's own folder. Looks through `calls`; raises nothing.
LogFolderChoice CreateLogFolder(FileCalls& calls);

}  // namespace larkspan::core
