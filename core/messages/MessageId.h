// Everything the tool tells its user, by id. A front end words an id and its values through
// the table of its language (MessageTexts.h).
#pragma once

#include <cstddef>

namespace larkspan::core {

enum class MessageId {
  // "<action> '<path>': <reason>"
  FileFailure,

  // What was being done to a file or folder.
  CannotOpenFile,
  CannotReadFile,
  CannotWriteFile,
  CannotCreateFile,
  CannotReplaceFile,
  CannotRewriteFileInPlace,
  CannotFinishRewritingFile,
  CannotFinishRewriting,
  CannotRemoveFile,
  CannotRemoveFolder,
  CannotConvertFile,
  CannotCreateFolder,
  CannotListFolder,
  CannotOpenFolder,
  CannotSync,
  CannotLockFile,
  CannotCopyFile,
  CannotSetFileTimes,
  CannotReadFilePermissions,
  CannotSetFilePermissions,
  CannotPreviewRun,
  CannotBackUpTo,
  CannotRestore,
  CannotRestoreFrom,
  CannotContinueBackup,

  // Why, where the system gives no reason.
  NotRegularFile,
  FileMissing,
  NotOwnFile,
  NamesOutsideTree,
  NotOwnFolder,
  ReadOnlyFile,
  AnotherFileUnderTheName,
  LeadsOutsideTree,
  LinkLeadsNowhere,
  ReplacedDuringRun,
  OutOfMemory,
  OutOfMemoryForBytes,  // byte count
  NotARunRecord,
  EveryLogNameTaken,
  NoEnvirDirectoryNamed,
  BackupFolderInsideEnvir,
  LogFolderInsideEnvir,
  BackupFolderTaken,
  NotABackupManifest,      // line number
  BackupOfAnotherEnvir,    // the backed-up Envir directory, this one
  RestoreWhileConverting,  // who holds the lock
  UnfinishedRewriteInPreview,
  NewContentsWholeIn,  // reason, the whole copy
  CopyingTo,           // reason, the destination

  // The system's reasons, for the codes a front end words itself.
  SystemNotFound,
  SystemAccessDenied,
  SystemNotPermitted,
  SystemReadOnlyFileSystem,
  SystemNoSpace,
  SystemIsAFolder,
  SystemNotAFolder,
  SystemTooManyLinks,
  SystemFileExists,
  SystemBusy,
  SystemNameTooLong,
  SystemInputOutput,
  SystemTooManyOpenFiles,
  SystemCrossDevice,
  SystemFolderNotEmpty,
  SystemInvalidName,
  SystemReaderGone,
  SystemClosedHandle,
  SystemOther,  // the code's number

  // The run.
  LeftoverRestoredNothingConverted,  // the log
  InterruptedLogHoldsWhatWasDone,
  InterruptedBeforeRun,
  ConvertedAlready,  // started, offset
  UnfinishedRun,     // started, offset, how it ended
  EndedInterrupted,
  EndedFailed,  // the recorded failure
  EndedKilled,
  OtherSettings,  // recorded offset, layout, asked offset, layout
  EspLayout,
  OtherLayout,
  LockedByAnotherRun,  // who holds the lock
  LockHolderStarting,
  ResumeKeepsItsBackup,  // the unfinished run's backup folder
  ResumeKeptNoBackup,
  NoFolderBesideEnvir,  // the Envir directory
  ResumeOfHashRecord,
  UnexpectedFailure,             // the failure's own text
  NotAnEnvirDirectory,           // the folder
  NotAnEnvirDirectorySubfolder,  // the folder, its subfolder that is one
  FileChangedWhileConverting,    // the file
  NothingToResume,
  ResumeTreeChanged,      // how many files
  ResumeTreeChangedFile,  // a file below the Envir directory
  ResumeTreeChangedMore,  // how many more
  ResumeTreeChangedHelp,
  RecordOfAnotherEnvir,    // the Envir directory
  ResumeOtherPluginFiles,  // recorded effect file, binding file

  // The run's questions, whose default answer is No.
  QuestionCaption,
  UseEnvirSubfolderQuestion,  // the folder, its subfolder that is one
  SkipDropEffectsQuestion,    // the missing plug-in file
  DropEffectsOnlyQuestion,    // when the earlier run started, its offset

  // The restore.
  EnvirMissing,         // the Envir directory
  RecordNamesNoBackup,  // the record
  ChangedAfterRun,      // followed by the changed files, one a line
  NothingRestored,
  RestoredLine,    // file
  RemovedLine,     // file
  RestoreSummary,  // restored, removed, backup folder

  // The terminal's report.
  ManualFixHeading,        // count
  PreviewCreateLine,       // file, lines removed, lines added
  PreviewReplaceLine,      // file, lines removed, lines added
  PreviewSummary,          // count
  BackupLine,              // folder
  LogLine,                 // log
  DropEffectsSkippedLine,  // the missing plug-in file
  DropEffectsOnlyLine,     // when the earlier run started, its offset
  DropEffectsNotLeftOut,   // the missing plug-in file
  UseEnvirSubfolder,       // the subfolder
  ReportNotWritten,        // reason
  SeeHelp,
  OffsetNotANumber,  // the text given
  OffsetOutOfRange,  // the text given, least, most
  HelpIntro,
  HelpHelp,
  HelpEnvir,
  HelpEffects,
  HelpBindings,
  HelpEsp,
  HelpOffset,
  HelpYes,
  HelpAgain,
  HelpResume,
  HelpJson,
  HelpDryRun,
  HelpDiff,
  HelpBackup,
  HelpNoBackup,
  HelpRestore,
  HelpForce,
  HelpVersion,
  // The window's about entry and what it shows.
  AboutEntry,
  AboutText,           // version
  RestoreInterrupted,  // restored, removed, the backup folder
  HelpQuiet,
  HelpColor,
  HelpCompletions,
  RunDeclined,
  // The window's progress and a run's summary.
  ListingScripts,   // files seen so far
  ScriptProgress,   // number of the script, scripts in all, the script below the Envir directory
  TimeLeftSeconds,  // seconds
  TimeLeftMinutes,  // minutes
  ManualFixListHeading,       // count
  SummaryComplete,            // what the run did
  SummaryStopped,             // what the run did
  SummaryFailed,              // what the run did
  SummaryScripts,             // scripts converted, scripts to fix by hand
  SummaryScriptsOf,           // scripts converted, scripts in all, scripts to fix by hand
  SummaryDropEffects,         // list files written
  SummaryDropEffectsSkipped,  // the missing plug-in file
  SummaryBackup,              // folder
  SummaryNothingDone,
  SummaryFilesWritten,  // fixed files written
  SummaryJoined,        // the parts so far, the next part

  Count
};

inline constexpr std::size_t kMessageIdCount = static_cast<std::size_t>(MessageId::Count);

}  // namespace larkspan::core
