// The run in order: the checks before the first change, the lock, the record and the log,
// the steps, then putting what was written on disk and recording the outcome.
#include "core/run/ConversionRun.h"

#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/BackupWriter.h"
#include "core/backup/DefaultBackupFolder.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/files/ProcessLock.h"
#include "core/journal/RunLog.h"
#include "core/journal/RunRecord.h"
#include "core/messages/MessageError.h"
#include "core/run/EarlierRunMessages.h"
#include "core/run/EnvirDir.h"
#include "core/run/FixedFiles.h"
#include "core/run/LogFolder.h"
#include "core/run/RunFailure.h"
#include "core/run/RunJournal.h"
#include "core/run/RunLock.h"
#include "core/run/RunSteps.h"
#include "core/run/StartChecks.h"
#include "core/run/StartDecision.h"
#include "core/run/WrittenSync.h"
#include "core/steps/LogLabels.h"
#include "core/steps/ScriptItems.h"

namespace larkspan::core {
namespace fs = std::filesystem;
using namespace conversion_run;

namespace {

// The folder a run that starts afresh keeps its originals in (see BackupRequest).
fs::path NewBackupFolder(const BackupRequest& request, const fs::path& envirDir,
                         const std::tm& localTime, core::FileCalls& files) {
  if (request.kind == BackupRequest::Kind::Folder) return request.folder;
  if (request.kind == BackupRequest::Kind::InFolder) {
    fs::path name = envirDir.parent_path().filename();  // envirDir ends in a separator
    if (name.empty()) name = "Envir";
    return DefaultBackupFolder(request.folder / name, localTime, files);
  }
  return DefaultBackupFolder(envirDir, localTime, files);
}

// The confirmation of a run that keeps a backup: the folder the originals go to.
Utf8String BackupConfirmText(const BackupRequest& request, const fs::path& envirDir,
                             const std::tm& localTime, core::FileCalls& files) {
  const fs::path folder = NewBackupFolder(request, envirDir, localTime, files);
  return kBackupConfirmText + "'"_utf8 + core::DisplayFromPath(core::AbsolutePath(folder)) +
         "'"_utf8 + kBackupConfirmTextEnd;
}

// Whether the Envir directory's record tells of a run that did not finish. The question about
// that run, which names the backup finishing it goes on with, then stands for the
// confirmation. A record that cannot be read here is told by the run's own reading of it.
bool RecordsUnfinishedRun(const fs::path& envirDir, core::FileCalls& files) {
  try {
    const core::RootedTree tree(envirDir, files);
    const std::optional<RunRecordContents> record =
        ReadRunRecord(tree, envirDir / kRecordFolderName / kRecordFileName);
    return record && record->outcome != RecordedOutcome::Complete;
  } catch (const std::exception&) {
    return false;
  }
}

// Where the run keeps its originals. A run that finishes an unfinished one goes on with that
// run's backup, or with none when it kept none: a backup begun halfway would not give back
// what the first part changed. Gives the reason when the request and the record disagree.
std::optional<Message> ChooseBackup(const RunInputs& inputs, const RunRecordContents* resumes,
                                    const fs::path& envirDir, const std::tm& localTime,
                                    core::FileCalls& files, std::optional<BackupFolder>& backup) {
  const BackupRequest& request = inputs.backup;
  if (resumes) {
    const fs::path& kept = resumes->header.backupFolder;
    if (kept.empty()) {
      if (request.kind == BackupRequest::Kind::Folder)
        return Message(MessageId::ResumeKeptNoBackup);
      return std::nullopt;
    }
    if (request.kind == BackupRequest::Kind::None ||
        (request.kind == BackupRequest::Kind::Folder &&
         core::IdentityOf(files, request.folder) != core::IdentityOf(files, kept))) {
      return Message(MessageId::ResumeKeepsItsBackup, {kept});
    }
    backup.emplace(kept, envirDir, files, BackupFolder::Made::Continued);
    return std::nullopt;
  }
  if (request.kind == BackupRequest::Kind::Folder) {
    backup.emplace(request.folder, envirDir, files);
  } else if (request.kind != BackupRequest::Kind::None) {
    backup.emplace(NewBackupFolder(request, envirDir, localTime, files), envirDir, files,
                   BackupFolder::Made::New);
  }
  return std::nullopt;
}

}  // namespace

RunResult PerformConversionRun(const RunInputs& given, RunResults& state, FrontEnd& host,
                               EnvirWriter& diskOrPreview, FileChangeObserver* changes,
                               core::FileCalls& files, const Clock& clock) {
  RunResult result;
  RunInputs inputs = given;
  // A preview changes nothing, so there is nothing to have backed up. A run that keeps a
  // backup asks instead, once the Envir directory is chosen, naming the folder it goes to.
  const bool keepsBackup =
      diskOrPreview.ChangesTree() && inputs.backup.kind != BackupRequest::Kind::None;
  if (diskOrPreview.ChangesTree() && !keepsBackup &&
      !host.AskYesNo(kConfirmText, kConfirmCaption)) {
    return result;
  }

  std::time_t now = clock();
  const std::tm localTime = *std::localtime(&now);

  if (inputs.envirPath.empty() || !core::IsExistingDirectory(files, inputs.envirPath)) {
    host.ShowInformation(
        kMissingEnvirText + "\n'"_utf8 + core::DisplayFromPath(inputs.envirPath) + "'"_utf8,
        kMissingEnvirCaption);
    result.outcome = RunOutcome::Stopped;
    return result;
  }
  try {
    if (!ChooseEnvirDirectory(inputs, result, state, host, files)) return result;
  } catch (const std::exception& failure) {
    Fail(result, {MessageOf(failure)}, inputs.language);
    return result;
  }
  state.EnvirDir = MakeEnvirDir(files, inputs.envirPath);
  if (keepsBackup && !RecordsUnfinishedRun(state.EnvirDir, files)) {
    try {
      if (!host.AskYesNo(BackupConfirmText(inputs.backup, state.EnvirDir, localTime, files),
                         kConfirmCaption)) {
        return result;
      }
    } catch (const std::exception& failure) {
      Fail(result, {MessageOf(failure)}, inputs.language);
      return result;
    }
  }
  state.FileNotices.clear();
  if (!diskOrPreview.ChangesTree()) {
    state.FileNotices.push_back(LogLabels().notice + kPreviewLogText);
  }

  // Where the originals go is known once the questions are answered (see ChooseBackup).
  std::optional<BackupFolder> backup;
  BackingUpWriter backingUp(diskOrPreview);
  RunOutputs outputs(backingUp, changes);
  outputs.SetBatchLimits(inputs.scriptBatch);

  // The lock, the record and the log exist before the first change: a run that cannot keep
  // them changes nothing.
  std::optional<core::ProcessLock> lock;
  std::optional<RunLog> log;
  std::optional<RunRecordWriter> record;
  std::optional<RunRecordContents> resumes;
  std::optional<RunRecordContents> addsDropEffects;
  StepsToRun steps = StepsToRun::All;
  fs::path recordFolder;
  try {
    outputs.Begin(state.EnvirDir, files);
    CheckFixedFiles(inputs, outputs.Layout(), outputs.Tree());
    CheckTriggerFile(outputs.Layout(), outputs.Tree());
    if (std::optional<StepsToRun> allowed =
            StepsThePluginFilesAllow(inputs, outputs.ChangesTree(), host, files, result)) {
      steps = *allowed;
    } else {
      return result;
    }
    // A preview leaves the Envir directory as it is: no record, and so no lock in it either.
    if (outputs.ChangesTree()) recordFolder = PrepareRecordFolder(outputs.Tree(), state.EnvirDir);
    std::string heldBy;
    if (outputs.ChangesTree()) {
      lock = TakeRunLock(outputs.Tree(), recordFolder, inputs.programName, heldBy);
    }
    StartDecision decision;
    if (!outputs.ChangesTree()) {
      // nothing to decide: a preview changes nothing, whatever ran before
    } else if (!lock) {
      decision.refusal = RunRefusal::Locked;
      decision.reasons = {LockedReason(heldBy)};
    } else {
      decision =
          DecideStart(ReadRunRecord(outputs.Tree(), recordFolder / kRecordFileName), inputs,
                      steps == StepsToRun::All, outputs.Tree(), outputs.Layout().triggerFile, host);
    }
    if (decision.refusal != RunRefusal::None) {
      result.outcome = RunOutcome::Refused;
      result.refusal = decision.refusal;
      result.error = RecordedText(decision.reasons, inputs.language);
      result.failures = std::move(decision.reasons);
      return result;
    }
    resumes = std::move(decision.resumes);
    addsDropEffects = std::move(decision.addsDropEffects);
    if (addsDropEffects) {
      steps = StepsToRun::DropEffectsOnly;
      result.dropEffectsOnly = true;
      result.convertedBefore = Utf8String(addsDropEffects->header.started);
      result.convertedBeforeOffset = addsDropEffects->header.idOffset;
      // Its log says why it holds no script's entries.
      state.FileNotices.push_back(LogLabels().notice + kDropEffectsOnlyLogText);
    }
    if (outputs.ChangesTree()) {
      if (std::optional<Message> refusal = ChooseBackup(inputs, resumes ? &*resumes : nullptr,
                                                        state.EnvirDir, localTime, files, backup)) {
        result.outcome = RunOutcome::Refused;
        result.refusal = RunRefusal::OtherSettings;
        result.error = RecordedText({*refusal}, inputs.language);
        result.failures = {*refusal};
        return result;
      }
    }
    // Made before the log and the record: a backup that cannot be made changes nothing and
    // leaves no record of a failed run.
    if (backup) {
      backup->Open();
      backingUp.KeepIn(*backup);
      result.backupFolder = backup->path();
    }
    log.emplace(CreateRunLog(files, state.EnvirDir, localTime));
  } catch (const std::exception& failure) {
    if (backup) backup->RemoveIfUnused();
    result.backupFolder.reset();
    Fail(result, {MessageOf(failure)}, inputs.language);
    return result;
  }
  const fs::path logPath = log->path();
  try {
    // What a killed run left is whole again; when that run is finished now, the record says
    // what it did, and its leftovers are no part of the conversion's log.
    if (FinishLeftoversBesideFixedFiles(state, outputs) && !resumes) {
      std::size_t none = 0;
      log->WriteNew(state.FileNotices, none);
      throw MessageError(Message(MessageId::LeftoverRestoredNothingConverted, {logPath}));
    }
    if (resumes) state.FileNotices.clear();
    // The record of the run before this one is replaced by this run's: the backup keeps it,
    // so that a restore gives back the tree and its record as they were.
    if (backup && !resumes && !addsDropEffects) {
      const fs::path earlierRecord = recordFolder / kRecordFileName;
      if (core::FileKindOf(outputs.Tree(), earlierRecord) != core::FileKind::Missing) {
        backup->KeepEarlierRecord(ReadRecordBytes(outputs.Tree(), earlierRecord));
      }
    }
    // A preview keeps no record.
    if (outputs.ChangesTree()) {
      record.emplace(OpenRunRecord(
          outputs.Tree(), recordFolder / kRecordFileName, inputs, resumes ? &*resumes : nullptr,
          addsDropEffects ? &*addsDropEffects : nullptr, now, backingUp.OriginalsFolder()));
    }
  } catch (const std::exception& failure) {
    if (!record && backup) {
      backup->RemoveIfUnused();
      result.backupFolder.reset();
    }
    Fail(result, {MessageOf(failure)}, inputs.language);
    WriteFailureIntoLog(*log, result, inputs.language);
    return result;
  }
  result.resumed = resumes.has_value();
  RunJournal journal{record ? &*record : nullptr, resumes ? &*resumes : nullptr};
  // What the record says a step or a script is about to change is on disk before it changes.
  outputs.PutOnDiskBeforeChanges([&record] {
    if (record) record->PutOnDisk();
  });

  // The log holds what this run did, also when it failed or was stopped: the notices of the
  // fixed files, then the script step's entries, written as they come.
  std::size_t noticesWritten = 0;
  std::size_t entriesWritten = 0;
  bool logFailed = false;
  auto writeNewEntries = [&] {
    try {
      log->WriteNew(state.FileNotices, noticesWritten);
      log->WriteNew(state.ConvertLog, entriesWritten);
    } catch (...) {
      logFailed = true;
      throw;
    }
  };
  std::vector<Message> failures;
  StepsEnd end = StepsEnd::Finished;
  try {
    end = RunSteps(inputs, steps, state, host, outputs, journal, result, writeNewEntries);
  } catch (const std::exception& failure) {
    failures.push_back(MessageOf(failure));
  }
  try {
    outputs.Finish();
  } catch (const std::exception& failure) {
    failures.push_back(MessageOf(failure));
  }
  const bool scriptStepReached = result.scriptStepBegun;
  if (!logFailed) {
    try {
      log->WriteNew(state.FileNotices, noticesWritten);
      if (scriptStepReached) log->WriteNew(state.ConvertLog, entriesWritten);
      if (end == StepsEnd::Stopped && !scriptStepReached) {
        std::size_t none = 0;
        log->WriteNew({LogLabels().stopped + "stopped before the script step"_ansi}, none);
      }
      if (!failures.empty() && (!scriptStepReached || noticesWritten + entriesWritten == 0)) {
        std::size_t none = 0;
        log->WriteNew({FailureLogEntry(failures, inputs.language)}, none);
      }
      result.logPath = logPath;
      host.OpenDocument(logPath);
    } catch (const std::exception& failure) {
      failures.push_back(MessageOf(failure));
    }
  }
  if (std::optional<Message> failure =
          SyncWhatWasWritten(outputs.Tree(), logPath.parent_path(), backingUp.OriginalsFolder())) {
    failures.push_back(std::move(*failure));
  }
  // What a later run that adds a left-out step checks the tree by.
  std::optional<std::string> triggerFileLeft;
  if (record && failures.empty() && end == StepsEnd::Finished &&
      steps != StepsToRun::DropEffectsOnly) {
    try {
      triggerFileLeft =
          ContentsDigest(core::ReadWholeFile(outputs.Tree(), outputs.Layout().triggerFile));
    } catch (const std::exception& failure) {
      failures.push_back(MessageOf(failure));
    }
  }
  // The outcome is recorded once the files are on disk: a complete record stands for a
  // complete tree.
  try {
    if (!record) {
      // a preview keeps no record
    } else if (!failures.empty()) {
      record->Ended(RecordedOutcome::Failed, RecordedText(failures, inputs.language));
    } else if (end == StepsEnd::Stopped) {
      record->Ended(RecordedOutcome::Interrupted);
    } else {
      if (triggerFileLeft) record->TriggerFileLeft(*triggerFileLeft);
      record->Ended(RecordedOutcome::Complete);
    }
  } catch (const std::exception& failure) {
    failures.push_back(MessageOf(failure));
  }
  // Every change is on disk before the outcome is recorded, so the outcome line going on disk
  // too only spares a resume: a record that lost it after a power cut is resumed to the same
  // end. Its failing is no failure of the run, whose tree and record say the same.
  try {
    if (record) record->PutOnDisk();
  } catch (const std::exception&) {
  }
  if (!failures.empty()) {
    Fail(result, std::move(failures), inputs.language);
    return result;
  }
  if (end == StepsEnd::Stopped) {
    result.outcome = RunOutcome::Interrupted;
    return result;
  }

  host.SetProgress(0, 100);
  if (steps == StepsToRun::AllButDropEffects) {
    result.dropEffectsSkipped = true;
    host.SetStatus(kStatusDropEffectsSkipped +
                   QuotedPath(result.missingPluginFiles.front().filename()) + "）"_utf8);
  } else {
    host.SetStatus(steps == StepsToRun::DropEffectsOnly ? kStatusDropEffectsOnly : kStatusDone);
  }
  result.outcome = RunOutcome::Complete;
  return result;
}

}  // namespace larkspan::core
