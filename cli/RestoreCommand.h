// --restore: puts the originals of a backup back instead of running.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

#include "TerminalWords.h"
#include "core/files/FileCalls.h"
#include "platform/Console.h"

namespace larkspan::cli {

struct RestoreRequest {
  // Empty: the backup that the Envir directory's run record names.
  std::filesystem::path backupFolder;
  std::filesystem::path envirPath;
  bool force = false;
  bool json = false;
  std::string version;  // for the JSON report
};

// Restores, prints the report on `output` and what went wrong on `messages`; the exit status.
// Once `stopRequested` is set (by a signal handler) the restore ends after the file in hand,
// as interrupted.
int RunRestore(const RestoreRequest& request, const TerminalWords& words,
               platform::ConsoleStream& output, platform::ConsoleStream& messages,
               const volatile std::sig_atomic_t& stopRequested, core::FileCalls& files);

}  // namespace larkspan::cli
