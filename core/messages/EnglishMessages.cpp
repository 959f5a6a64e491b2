// The messages in English.
#include "core/messages/MessageTexts.h"

namespace larkspan::core {

namespace {

using enum MessageId;

// Many texts are parts of others, so their form matters. FileFailure puts an action, a path and a
// cause together: CannotOpenFile, a.txt and SystemAccessDenied give "cannot open file 'a.txt':
// access denied". Such parts start in lower case and carry no full stop, and some actions end in
// "to", "from" or "in" because the quoted path follows. SummaryJoined links two parts with a
// comma, and its result can be joined again or placed after "Done: ". Neighbouring literals in a
// row are glued together without a space, so a sentence split over several lines needs its space
// inside the quotes.
constexpr MessageTable kEnglish = {{
    {FileFailure, "{} '{}': {}"},

    {CannotOpenFile, "cannot open file"},
    {CannotReadFile, "cannot read file"},
    {CannotWriteFile, "cannot write file"},
    {CannotCreateFile, "cannot create file"},
    {CannotReplaceFile, "cannot replace file"},
    {CannotRewriteFileInPlace, "cannot rewrite file in place"},
    {CannotFinishRewritingFile, "cannot finish rewriting file"},
    {CannotFinishRewriting, "cannot finish rewriting"},
    {CannotRemoveFile, "cannot remove file"},
    {CannotRemoveFolder, "cannot remove folder"},
    {CannotConvertFile, "cannot convert file"},
    {CannotCreateFolder, "cannot create folder"},
    {CannotListFolder, "cannot list folder"},
    {CannotOpenFolder, "cannot open folder"},
    {CannotSync, "cannot sync"},
    {CannotLockFile, "cannot lock file"},
    {CannotCopyFile, "cannot copy file"},
    {CannotSetFileTimes, "cannot set the times of file"},
    {CannotReadFilePermissions, "cannot read the permissions of file"},
    {CannotSetFilePermissions, "cannot set the permissions of file"},
    {CannotPreviewRun, "cannot preview the run"},
    {CannotBackUpTo, "cannot back up to"},
    {CannotRestore, "cannot restore"},
    {CannotRestoreFrom, "cannot restore from"},
    {CannotContinueBackup, "cannot continue the backup of the unfinished run in"},

    {NotRegularFile, "not a regular file"},
    {FileMissing, "the file is missing"},
    {NotOwnFile, "not a regular file with a single name"},
    {NamesOutsideTree, "it has other names (hard links) that may lie outside the Envir directory"},
    {NotOwnFolder, "not a folder (a link or a file is in its place)"},
    {ReadOnlyFile, "the file is read-only"},
    {AnotherFileUnderTheName, "the name shows another file than the one being rewritten"},
    {LeadsOutsideTree, "it leads outside the Envir directory"},
    {LinkLeadsNowhere, "the link leads to no file"},
    {ReplacedDuringRun, "it was replaced during the run"},
    {OutOfMemory, "out of memory"},
    {OutOfMemoryForBytes, "out of memory for its {} bytes"},
    {NotARunRecord, "not a run record"},
    {EveryLogNameTaken, "every name of this second is taken"},
    {NoEnvirDirectoryNamed, "no Envir directory was named"},
    {BackupFolderInsideEnvir, "the folder is inside the Envir directory"},
    {LogFolderInsideEnvir,
     "the log folder is inside the Envir directory, where a link could lead the log anywhere"},
    {BackupFolderTaken, "the folder holds a backup already; choose an empty folder"},
    {NotABackupManifest, "not a backup manifest of this tool (line {})"},
    {BackupOfAnotherEnvir, "it holds the originals of the Envir directory '{}', not of '{}'"},
    {RestoreWhileConverting, "a run is converting it ({})"},
    {UnfinishedRewriteInPreview,
     "an interrupted run left this rewrite unfinished; a run without preview finishes it first"},
    {NewContentsWholeIn, "{}; its new contents are whole in '{}'"},
    {CopyingTo, "{} (to '{}')"},

    {SystemNotFound, "no such file or folder"},
    {SystemAccessDenied, "access denied"},
    {SystemNotPermitted, "operation not permitted"},
    {SystemReadOnlyFileSystem, "the file system is read-only"},
    {SystemNoSpace, "no space left on the disk"},
    {SystemIsAFolder, "it is a folder"},
    {SystemNotAFolder, "a part of the path is not a folder"},
    {SystemTooManyLinks, "too many links, or a loop of links"},
    {SystemFileExists, "the file exists already"},
    {SystemBusy, "the file is in use by another process"},
    {SystemNameTooLong, "the name is too long"},
    {SystemInputOutput, "input/output error"},
    {SystemTooManyOpenFiles, "too many open files"},
    {SystemCrossDevice, "it lies on another disk"},
    {SystemFolderNotEmpty, "the folder is not empty"},
    {SystemInvalidName, "the name is not valid"},
    {SystemReaderGone, "the program reading the output has closed it"},
    {SystemClosedHandle, "the output is closed"},
    {SystemOther, "system error {}"},

    {LeftoverRestoredNothingConverted,
     "an interrupted run had left a file half rewritten; it is whole again (see the log {}), but "
     "that run had already changed this Envir directory: nothing was converted"},
    {InterruptedLogHoldsWhatWasDone, "interrupted; the log holds what was done"},
    {InterruptedBeforeRun, "interrupted before the run began; nothing was changed"},
    {ConvertedAlready,
     "this Envir directory was converted on {} with offset {}; converting it again would add the "
     "offset a second time. Nothing was changed (--again converts it anyway)"},
    {UnfinishedRun,
     "the conversion of this Envir directory started on {} with offset {} did not finish ({}). "
     "Nothing was changed: --resume finishes that conversion, --again starts afresh on the tree "
     "as it is"},
    {EndedInterrupted, "it was interrupted"},
    {EndedFailed, "it failed: {}"},
    {EndedKilled, "it was killed or crashed"},
    {OtherSettings,
     "cannot resume: the unfinished conversion of this Envir directory uses offset {} and {}, "
     "this run asks for offset {} and {}. Nothing was changed"},
    {EspLayout, "the ESP plug-in's layout"},
    {OtherLayout, "the other plug-ins' layout"},
    {LockedByAnotherRun, "another run is converting this Envir directory: {}. Nothing was changed"},
    {LockHolderStarting, "a process that is just starting"},
    {ResumeKeepsItsBackup,
     "cannot resume with another backup: the unfinished run keeps the originals of the files it "
     "changes in '{}', and finishing it goes on keeping them there. Resume without naming a "
     "backup; nothing was changed"},
    {ResumeKeptNoBackup,
     "cannot resume with a backup: the unfinished run kept no originals, and a backup begun now "
     "would not give back the files it changed. Resume without naming a backup; nothing was "
     "changed"},
    {NoFolderBesideEnvir,
     "the Envir directory '{}' has no folder above it to keep its backup beside it: name a "
     "backup folder (larkspan-cli --backup DIR, or choose one in the window). Nothing was "
     "changed"},
    {ResumeOfHashRecord,
     "the unfinished run was recorded by an earlier version of Larkspan, whose record cannot "
     "tell which files it finished: restore the Envir directory from a backup and run again, or "
     "convert it again as it is"},
    {UnexpectedFailure, "unexpected failure: {}"},
    {NotAnEnvirDirectory,
     "'{}' is not an Envir directory: it holds none of Market_Def, Npc_def, QuestDiary and "
     "EffectImageList.txt. Nothing was changed"},
    {NotAnEnvirDirectorySubfolder,
     "'{}' is not an Envir directory: it holds none of Market_Def, Npc_def, QuestDiary and "
     "EffectImageList.txt, but its subfolder '{}' does. Nothing was changed"},
    {FileChangedWhileConverting, "the file changed while it was being converted: {}"},
    {NothingToResume,
     "nothing to resume: this Envir directory keeps no record of a run that did not finish. "
     "Nothing was changed; run without --resume to convert it"},
    {ResumeTreeChanged,
     "cannot resume: {} files no longer hold what the unfinished run's record says it left in "
     "them (edited, copied or restored since), so the record cannot tell what is converted:"},
    {ResumeTreeChangedFile, "  {} (not as recorded)"},
    {ResumeTreeChangedMore, "  and {} more"},
    {ResumeTreeChangedHelp,
     "Nothing was changed: --again converts the tree as it is now, or restore it from the run's "
     "backup (--restore, or 还原 in the window) and convert it afresh"},
    {RecordOfAnotherEnvir,
     "cannot resume: the record of the unfinished run in '{}' was written in another Envir "
     "directory (copied here with its tree or on its own), so it cannot tell what is converted "
     "here. Nothing was changed: --again converts the tree as it is now"},
    {ResumeOtherPluginFiles,
     "cannot resume: the unfinished conversion of this Envir directory used the plug-in files "
     "'{}' and '{}' as they were then, this run is given other plug-in files or they changed "
     "since. Nothing was changed"},

    {QuestionCaption, "Confirm"},
    {UseEnvirSubfolderQuestion,
     "This folder is not an Envir directory: '{}'\nIt holds none of Market_Def, Npc_def, "
     "QuestDiary and EffectImageList.txt.\nConvert its subfolder '{}' instead?"},
    {SkipDropEffectsQuestion,
     "The light-pillar plug-in file '{}' was not found: convert everything else, without the "
     "light-pillar step?"},
    {DropEffectsOnlyQuestion,
     "This directory was converted without the light-pillar step: convert only that step now?"
     "\n(That conversion: {}, offset {})"},

    {EnvirMissing, "the Envir directory '{}' does not exist"},
    {RecordNamesNoBackup,
     "the record of the Envir directory's latest run names no backup ({}): give the backup "
     "folder, --restore FOLDER"},
    {ChangedAfterRun,
     "the Envir directory was changed after the run; restoring would lose what changed in:"},
    {NothingRestored, "Nothing was restored; --force restores anyway."},
    {RestoredLine, "restored  {}"},
    {RemovedLine, "removed   {}"},
    {RestoreSummary, "{} restored, {} removed, from {}"},

    {ManualFixHeading, "Scripts to fix by hand ({}):"},
    {PreviewCreateLine, "create   {}  -{} +{}"},
    {PreviewReplaceLine, "replace  {}  -{} +{}"},
    {PreviewSummary, "{} files would change; nothing was written to the Envir directory"},
    {BackupLine, "Backup: {}"},
    {LogLine, "Log: {}"},
    {DropEffectsSkippedLine,
     "The light-pillar step was left out: '{}' was not found. A later run given the plug-in "
     "files (--effects, --bindings) converts that step alone"},
    {DropEffectsOnlyLine,
     "The Envir directory was converted on {} with offset {} without the light-pillar step: only "
     "that step was converted now, and no index or label was raised again"},
    {DropEffectsNotLeftOut,
     "Nothing was converted: the light-pillar plug-in file '{}' was not found. Give the plug-in "
     "files with --effects and --bindings, or --yes to convert without that step"},
    {UseEnvirSubfolder, "To convert it, give --envir '{}'"},
    {ReportNotWritten, "cannot write the report to standard output: {}"},
    {SeeHelp, "Run with --help for more information."},
    {OffsetNotANumber, "'{}' is not a whole decimal number"},
    {OffsetOutOfRange, "{} is not in the range {} to {}"},
    {HelpIntro,
     "Converts a game server's Envir directory and a light-pillar plug-in's effect files for the "
     "new engine, in place.\n\n"
     "Exit status: 0 complete, 1 the run failed, 2 bad usage, 3 the Envir directory does not "
     "exist or is not one, 4 declined, 5 the report could not be written to standard output, 6 the "
     "Envir "
     "directory was converted before (see --again), 7 a run on it did not finish (see "
     "--resume), or a resume was refused (another offset, layout or plug-in files, or a record "
     "the tree does not bear out), 8 another run is converting it, 9 a restore was refused "
     "because the Envir directory changed after the run, 10 --resume found no unfinished run, 130 "
     "interrupted (SIGINT or SIGTERM: the file in hand is finished and the log written).\n\n"
     "The conversion log goes to Logs/<yyyyMMddHHmmss>.log below the working directory (or, "
     "when that cannot be created, to the user's own log folder); the Envir directory keeps the "
     "record of its latest run in its .larkspan folder. Without --backup or --no-backup, the "
     "originals of the files a run changes are kept beside the Envir directory, in "
     "<Envir>-备份-<yyyyMMddHHmmss>."},
    {HelpHelp, "Print this help message and exit"},
    {HelpEnvir, "The server's Envir directory"},
    {HelpEffects, "The plug-in's effect definition file"},
    {HelpBindings, "The plug-in's item binding file"},
    {HelpEsp, "The effect file is of the ESP plug-in's layout (default: the other plug-ins')"},
    {HelpOffset,
     "Added to item indexes and trigger label numbers: a whole decimal number from 0 to 1000000"},
    {HelpYes,
     "Do not ask whether the scripts are backed up; convert without the light-pillar step when "
     "its plug-in files are missing"},
    {HelpAgain,
     "Convert even though the Envir directory was converted before (the offset is added a second "
     "time), or start afresh where a run did not finish"},
    {HelpResume,
     "Finish the run on the Envir directory that did not finish (killed, interrupted or failed), "
     "with the same offset and layout"},
    {HelpJson,
     "Print one JSON object on standard output at every exit: schema, result, status, version "
     "and error, and what the run or restore did (the README lists every key)"},
    {HelpDryRun,
     "Preview: run every step without creating, replacing or removing anything in the Envir "
     "directory, and print one line per file that would change (the log is written, and says it "
     "is a preview)"},
    {HelpDiff, "With --dry-run: print a unified diff of each file that would change instead"},
    {HelpBackup,
     "Copy each file's original to this folder, under its path below the Envir directory, before "
     "it is replaced (default: <Envir>-备份-<yyyyMMddHHmmss> beside the Envir directory); the "
     "folder lists the files the run creates"},
    {HelpNoBackup, "Keep no backup"},
    {HelpRestore,
     "Instead of a run: put back the originals kept in this backup folder (without one, the "
     "backup that the Envir directory's latest run kept), remove the files that run created and "
     "clear its record; refused when a file changed after the run"},
    {HelpForce, "With --restore: restore also files changed after the run"},
    {HelpVersion, "Print the version and exit"},
    {AboutEntry, "About"},
    {AboutText, "Larkspan {}\nLicence: MIT License\nCopyright (c) Larkspan developers"},
    {RestoreInterrupted,
     "the restore was interrupted after {} restored and {} removed, from {}; the same restore "
     "again finishes it"},
    {HelpQuiet, "Show no status and no progress: only questions, errors and the final report"},
    {HelpColor,
     "Colour the diff: always, never, or auto (only on a terminal, and not when NO_COLOR is set "
     "or TERM is dumb)"},
    {HelpCompletions, "Print the completion script for this shell and exit"},
    {RunDeclined, "the run was declined: nothing was changed"},
    // The window's progress and a run's summary.
    {ListingScripts, "Reading the script folders… {} files"},
    {ScriptProgress, "script {} of {}: {}"},
    {TimeLeftSeconds, "about {} s left"},
    {TimeLeftMinutes, "about {} min left"},
    {ManualFixListHeading, "Scripts to fix by hand ({})"},
    {SummaryComplete, "Done: {}"},
    {SummaryStopped, "Stopped: {}"},
    {SummaryFailed, "Failed: {}"},
    {SummaryScripts, "{} scripts converted, {} to fix by hand"},
    {SummaryScriptsOf, "{} of {} scripts converted, {} to fix by hand"},
    {SummaryDropEffects, "light-pillar effects in {} files"},
    {SummaryDropEffectsSkipped, "light-pillar effects not converted ('{}' not found)"},
    {SummaryBackup, "backup in '{}'"},
    {SummaryNothingDone, "no file changed"},
    {SummaryFilesWritten, "{} files written"},
    {SummaryJoined, "{}, {}"},
}};
// Checks the English rows against the same ids as the Chinese table, so a given position holds the
// same message in both. Facts written into the texts lie outside this check and must be kept up by
// hand in both languages: the exit statuses in HelpIntro, the option names, and the range 0 to
// 1000000 in HelpOffset, which is spelled out there while OffsetOutOfRange receives its limits as
// values. The padding is also manual: "create" has three spaces after it and "replace" two, so
// that the paths start in the same column, as they do after "restored" and "removed".
static_assert(HoldsEveryIdInOrder(kEnglish), "every message id needs its English row, in order");

}  // namespace

// Counterpart of ChineseMessages with the same return type, so code that holds a MessageTable
// reference can work with either language. The Chinese words inside some English texts are meant
// to be there: 备份 is part of the default backup folder's name, and 还原 is quoted as it appears in
// the window. Translating them here would send the reader looking for a name that does not exist.
const MessageTable& EnglishMessages() {
  return kEnglish;
}

}  // namespace larkspan::core
