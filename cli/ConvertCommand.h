// The conversion run from the terminal: a real run, a preview, or a run that keeps a backup.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

#include "TerminalWords.h"
#include "core/run/ConversionRun.h"
#include "platform/Console.h"

namespace larkspan::cli {

struct ConvertRequest {
  core::RunInputs inputs;
  bool assumeYes = false;
  bool again = false;
  bool resume = false;
  bool json = false;
  bool dryRun = false;
  bool diff = false;
  // Shows no status and no progress.
  bool quiet = false;
  // Colours the diff.
  bool colour = false;
  // Redraws one status line in place on standard error.
  bool liveLine = false;
};

// Runs the conversion, prints its report on `output` and what went wrong on `messages`; the
// exit status. `stopRequested` turns nonzero when the user asks the run to stop.
int RunConversion(ConvertRequest request, const TerminalWords& words,
                  platform::ConsoleStream& output, platform::ConsoleStream& messages,
                  const volatile std::sig_atomic_t& stopRequested, core::FileCalls& files);

}  // namespace larkspan::cli
