// The exit statuses of larkspan-cli, as its --help lists them.
#pragma once

namespace larkspan::cli {

enum ExitStatus {
  kComplete = 0,
  kFailed = 1,
  kBadUsage = 2,
  kMissingEnvir = 3,
  kDeclined = 4,
  kReportNotWritten = 5,
  kConvertedAlready = 6,
  kUnfinishedRun = 7,  // also a resume refused: other settings, or a record the tree belies
  kLocked = 8,
  kRestoreRefused = 9,
  kNothingToResume = 10,  // --resume where no run is unfinished
  kInterrupted = 130,     // as a shell reports a program ended by Ctrl-C
};

}  // namespace larkspan::cli
