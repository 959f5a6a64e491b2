// --restore: puts the originals of a backup back instead of running.
#pragma once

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
int RunRestore(const RestoreRequest& request, const TerminalWords& words,
               platform::ConsoleStream& output, platform::ConsoleStream& messages,
               core::FileCalls& files);

}  // namespace larkspan::cli
