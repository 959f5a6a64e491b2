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
  kUnfinishedRun = 7,  // also a resume with other settings than the unfinished run's
  kLocked = 8,
  kRestoreRefused = 9,
  kInterrupted = 130,  // as a shell reports a program ended by Ctrl-C
};

}  // namespace larkspan::cli
