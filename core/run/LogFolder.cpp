/*
 * Picks where conversion logs go and names them by local time. Logs below the working directory is
 * tried first, and a folder of the user's, found through environment variables, stands in when
 * that fails. CreateLogFolder turns failures into messages beside its choice, while CreateRunLog
 * also refuses folders inside the Envir directory, opens the log and throws when no folder serves.
 */
#include "core/run/LogFolder.h"

#include <cstdio>
#include <cstdlib>

#include "core/files/FileSystem.h"
#include "core/messages/MessageError.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
fs::path FromEnvironment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  // An unset variable and an empty one both give an empty path, so callers have one case to test.
  return value && *value ? fs::path(value) : fs::path();
}
#else
fs::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path();
}
#endif

// Raises FileError when the folder is missing and cannot be made.
void MakeFolderUnlessExists(FileCalls& calls, const fs::path& folder) {
  if (!core::IsExistingDirectory(calls, folder)) core::CreateDirectories(calls, folder);
}

}  // namespace

fs::path UserLogFolder() {
#ifdef _WIN32
  const fs::path local = FromEnvironment(L"LOCALAPPDATA");
  return local.empty() ? fs::path() : local / "Larkspan" / "Logs";
#else
  // Only an absolute XDG_STATE_HOME counts, as the base directory rules have it.
  const fs::path state = FromEnvironment("XDG_STATE_HOME");
  // An unset variable gives an empty path, which is not absolute, so it falls through to HOME just
  // as a relative value does.
  if (state.is_absolute()) return state / "larkspan" / "logs";
  const fs::path home = FromEnvironment("HOME");
  return home.empty() ? fs::path() : home / ".local" / "state" / "larkspan" / "logs";
#endif
}

fs::path MakeLogPath(const fs::path& folder, const std::tm& localTime) {
  char name[64];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 2 give a name that starts with "202403".
  // The zero padding makes names sort by time. Two runs within one second get the same name.
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.log", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  return folder / name;
}

fs::path MakeLogPath(const std::tm& localTime) {
  return MakeLogPath(fs::absolute(kLogFolderName), localTime);
}

LogFolderChoice CreateLogFolder(FileCalls& calls) {
  LogFolderChoice choice;
  const fs::path working = fs::absolute(kLogFolderName);
  try {
    MakeFolderUnlessExists(calls, working);
    choice.folder = working;
    return choice;
  } catch (const core::FileError& failure) {
    choice.workingFolderFailure = MessageOf(failure);
  }
  const fs::path user = UserLogFolder();
  // The folder stays empty here, and only the working directory's failure is set.
  if (user.empty()) return choice;
  try {
    MakeFolderUnlessExists(calls, user);
    choice.folder = user;
  } catch (const core::FileError& failure) {
    choice.userFolderFailure = MessageOf(failure);
  }
  return choice;
}

RunLog CreateRunLog(FileCalls& calls, const fs::path& envirDir, const std::tm& localTime) {
  const fs::path working = fs::absolute(kLogFolderName);
  std::optional<core::FileError> workingFailure;
  // Asked before anything is made, so that a refused folder is not created inside the tree. The
  // refusal is kept rather than thrown, as the user's folder may still do.
  if (core::LiesWithin(calls, working, envirDir)) {
    workingFailure.emplace(MessageId::CannotCreateFolder, working, MessageId::LogFolderInsideEnvir);
  } else {
    try {
      MakeFolderUnlessExists(calls, working);
    } catch (const core::FileError& failure) {
      workingFailure = failure;
    }
    if (!workingFailure) return RunLog(calls, MakeLogPath(working, localTime));
  }
  const fs::path user = UserLogFolder();
  // Reached only with workingFailure set, since the branch above returns otherwise; that makes the
  // dereferences here and below valid.
  if (user.empty()) throw *workingFailure;
  if (core::LiesWithin(calls, user, envirDir)) {
    throw core::FileError(MessageId::CannotCreateFolder, user, MessageId::LogFolderInsideEnvir);
  }
  try {
    return RunLog(calls, MakeLogPath(user, localTime));
  } catch (const core::FileError&) {
    throw *workingFailure;  // neither takes the log: the failure told is the working directory's
  }
}

}  // namespace larkspan::core
