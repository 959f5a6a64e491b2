#include "core/run/ConversionRun.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/files/ProcessLock.h"
#include "core/journal/RunLog.h"
#include "core/journal/RunRecord.h"
#include "core/lines/LineFile.h"
#include "core/messages/MessageError.h"
#include "core/messages/MessageWording.h"
#include "core/run/EarlierRunMessages.h"
#include "core/steps/DropEffects.h"
#include "core/steps/EffectImageList.h"

#include "core/steps/LogLabels.h"
#include "core/steps/ScriptItems.h"
#include "core/steps/TriggerLabels.h"

namespace larkspan::core {
namespace fs = std::filesystem;

fs::path MakeLogPath(const std::tm& localTime) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d.log", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                localTime.tm_sec);
  return fs::absolute(kLogFolderName) / name;
}

namespace {

// Two for a UNC path ("\\server\share").
std::size_t LeadingSeparators(const fs::path& path) {
  const fs::path::string_type& native = path.native();
  std::size_t count = 0;
  while (count < native.size() && native[count] == fs::path::preferred_separator) ++count;
  return count;
}

}  // namespace

fs::path MakeEnvirDir(const fs::path& envirPath) {
  // Made absolute and normalised by its spelling, as the system's own path expansion does:
  // "../Envir" is logged as the folder it names, without "..", and however the folder was
  // typed (forward slashes on Windows, a trailing separator or none, relative, UNC) EnvirDir
  // is spelled one way. Where a link stands before a "..", the spelling names another folder
  // than the system finds; the path then stays as given, so that the folder checked is the
  // folder converted. A folder that does not exist is only shown, normalised. The system's
  // own expansion stands where the library's normal form would change the root (MinGW's turns
  // the "\\server" of a UNC path into "\server").
  fs::path given = core::AbsolutePath(envirPath).make_preferred();
  fs::path dir = given.lexically_normal();
  std::error_code error;
  if (LeadingSeparators(dir) != LeadingSeparators(given) ||
      (fs::exists(given, error) && !fs::equivalent(given, dir, error))) {
    dir = given;
  }
  if (!dir.native().empty() && dir.native().back() != fs::path::preferred_separator) {
    dir += fs::path::preferred_separator;
  }
  return dir;
}

namespace {

// Puts the files the run wrote on disk before it reports its end, the originals it kept too
// (they may lie on another disk); the failure's message, or nothing.
std::optional<Message> SyncWhatWasWritten(const core::RootedTree& envir, const fs::path& logFolder,
                                          const fs::path& originalsFolder) {
  try {
    core::SyncFileSystemOf(envir);
    core::SyncFileSystemOf(logFolder);
    if (!originalsFolder.empty() && core::IsExistingDirectory(originalsFolder)) {
      core::SyncFileSystemOf(originalsFolder);
    }
  } catch (const std::exception& failure) {
    return MessageOf(failure);
  }
  return std::nullopt;
}

// A fixed file that exists but is no regular file (a pipe, a device, a folder, a link that
// leads nowhere) could block the run or be replaced by a file: the run refuses it before it
// changes anything.
void CheckFixedFiles(const RunInputs& inputs, const EnvirLayout& layout,
                     const core::RootedTree& tree) {
  const fs::path fixedFiles[] = {
      inputs.effectFile,  inputs.bindingFile,    layout.effectImageList,
      layout.triggerFile, layout.dropEffectList, layout.dropItemEffectList,
  };
  for (const fs::path& file : fixedFiles) {
    // A link that leads nowhere, or round in a loop, is a name that exists but is no file.
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(file, linkError))) {
      std::error_code targetError;
      fs::file_status target = fs::status(file, targetError);
      if (targetError || !fs::exists(target)) {
        throw core::FileError(MessageId::CannotConvertFile, fs::absolute(file),
                              targetError && !core::IsMissing(targetError)
                                  ? MessageArgument(targetError)
                                  : MessageArgument(MessageId::LinkLeadsNowhere));
      }
    }
    core::FileKind kind = core::FileKindOf(file);
    if (kind != core::FileKind::Missing && kind != core::FileKind::Regular) {
      throw core::FileError(MessageId::CannotConvertFile, fs::absolute(file),
                            core::kNotRegularFile);
    }
  }
  // The tree's own files (not the plug-in's, which are only read) are written in the tree
  // only: one that leads out of it, or has a second name (a hard link) that may lie outside,
  // stops the run before anything changed.
  for (const fs::path& file : std::span(fixedFiles).subspan(2)) {
    tree.RequireInside(file, MessageId::CannotConvertFile);
    if (core::NameCountOf(tree, file) > 1) {
      throw core::FileError(MessageId::CannotConvertFile, fs::absolute(file),
                            core::kNamesOutsideTree);
    }
  }
}

// How far the steps came.
enum class StepsEnd { Finished, Stopped };

// Records a fixed file of a finished step as written, when the step found it and the run
// writes to the tree.
void NoteWritten(const RunOutputs& outputs, RunResult& result, const fs::path& file) {
  if (outputs.ChangesTree() && core::IsExistingFile(outputs.Tree(), file)) {
    result.written.push_back(file);
  }
}

std::string LocalTimeText(std::time_t time) {
  const std::tm& local = *std::localtime(&time);
  char text[80];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The record of this run, and what an earlier run that this one finishes recorded. A preview
// keeps no record.
struct RunJournal {
  RunRecordWriter* writer;
  const RunRecordContents* earlier;  // nothing unless the run resumes
};

// The script step's view of the record. Scripts are known by their path below the Envir
// directory, so that a resume through another spelling of its path finds them.
class RecordedScriptProgress : public ScriptProgress {
 public:
  RecordedScriptProgress(RunJournal& journal, const fs::path& envirDir)
      : journal_(journal), envirDir_(envirDir.native()) {}

  const std::vector<AnsiString>* EarlierWalk() const override {
    return journal_.earlier && journal_.earlier->walkEntries ? &*journal_.earlier->walkEntries
                                                             : nullptr;
  }
  const RecordedScript* EarlierScript(const fs::path& script) const override {
    if (!journal_.earlier) return nullptr;
    auto found = journal_.earlier->scripts.find(RecordedPathText(Inside(script)));
    return found == journal_.earlier->scripts.end() ? nullptr : &found->second;
  }
  void Walked(const std::vector<AnsiString>& entries) override { journal_.writer->Walked(entries); }
  void Writing(const fs::path& script, const std::string& digestBefore, bool manualFix,
               const std::vector<AnsiString>& entries) override {
    journal_.writer->ScriptWriting(Inside(script), digestBefore, manualFix, entries);
  }
  void Finished(const fs::path& script, bool manualFix,
                const std::vector<AnsiString>& entries) override {
    journal_.writer->ScriptDone(Inside(script), manualFix, entries);
  }

 private:
  // The scripts are collected below EnvirDir, so their paths start with it.
  fs::path Inside(const fs::path& script) const {
    const fs::path::string_type& native = script.native();
    if (native.compare(0, envirDir_.size(), envirDir_) == 0) {
      return fs::path(native.substr(envirDir_.size()));
    }
    return script;
  }

  RunJournal& journal_;
  fs::path::string_type envirDir_;
};

// Runs one of the steps before the script step, unless the run it finishes had done it.
// `writes` is the file whose contents the step changes by adding the offset: when the record
// ends while the step was writing it, whether it was written is told by its contents.
void RunFixedStep(RecordedStep step, const std::optional<fs::path>& writes,
                  const core::RootedTree& tree, RunResults& state, RunJournal& journal,
                  const std::function<void()>& perform) {
  if (!journal.writer) {
    perform();
    return;
  }
  if (journal.earlier) {
    auto found = journal.earlier->steps.find(step);
    if (found != journal.earlier->steps.end()) {
      const RecordedStepState& earlier = found->second;
      bool finished = earlier.done;
      if (!finished && earlier.digestBefore && writes && core::IsExistingFile(tree, *writes)) {
        finished = ContentsDigest(core::ReadWholeFile(tree, *writes)) != *earlier.digestBefore;
      }
      if (finished) {
        state.FileNotices.insert(state.FileNotices.end(), earlier.notices.begin(),
                                 earlier.notices.end());
        return;
      }
    }
  }
  std::optional<std::string> digestBefore;
  if (writes && core::IsExistingFile(tree, *writes)) {
    digestBefore = ContentsDigest(core::ReadWholeFile(tree, *writes));
  }
  journal.writer->StepBegun(step, digestBefore);
  const std::size_t noticesBefore = state.FileNotices.size();
  perform();
  journal.writer->StepDone(
      step, std::vector<AnsiString>(
                state.FileNotices.begin() + static_cast<std::ptrdiff_t>(noticesBefore),
                state.FileNotices.end()));
}

StepsEnd RunSteps(const RunInputs& inputs, RunResults& state, FrontEnd& host, RunOutputs& outputs,
                  RunJournal& journal, RunResult& result,
                  const std::function<void()>& entriesAdded) {
  if (host.StopRequested()) return StepsEnd::Stopped;
  for (const fs::path& pluginFile : {inputs.effectFile, inputs.bindingFile}) {
    if (!core::IsExistingFile(pluginFile)) result.missingPluginFiles.push_back(pluginFile);
  }
  if (result.missingPluginFiles.empty()) {
    host.SetStatus(kStatusDropEffects);
    const fs::path& effectList = outputs.Layout().dropEffectList;
    const fs::path& bindingList = outputs.Layout().dropItemEffectList;
    RunFixedStep(RecordedStep::DropEffects, std::nullopt, outputs.Tree(), state, journal, [&] {
      try {
        ConvertDropEffects(state, fs::absolute(inputs.effectFile), fs::absolute(inputs.bindingFile),
                           inputs.pluginKind, outputs);
      } catch (const core::FileError& failure) {
        // The effect list is written first: a failure at the binding list comes after it.
        if (failure.path() == bindingList) NoteWritten(outputs, result, effectList);
        throw;
      }
    });
    NoteWritten(outputs, result, effectList);
    NoteWritten(outputs, result, bindingList);
    if (host.StopRequested()) return StepsEnd::Stopped;
  }
  host.SetStatus(kStatusEffectImages);
  const fs::path& imageList = outputs.Layout().effectImageList;
  const bool imageListFound = core::IsExistingFile(outputs.Tree(), imageList);
  RunFixedStep(RecordedStep::EffectImages, std::nullopt, outputs.Tree(), state, journal,
               [&] { ConvertEffectImageList(state, outputs); });
  if (imageListFound) NoteWritten(outputs, result, imageList);
  if (host.StopRequested()) return StepsEnd::Stopped;
  host.SetStatus(kStatusTriggers);
  const fs::path& triggers = outputs.Layout().triggerFile;
  const bool triggersFound = core::IsExistingFile(outputs.Tree(), triggers);
  RunFixedStep(RecordedStep::Triggers, triggers, outputs.Tree(), state, journal,
               [&] { RenumberTriggerLabels(state, inputs.idOffset, outputs); });
  if (triggersFound) NoteWritten(outputs, result, triggers);
  if (host.StopRequested()) return StepsEnd::Stopped;
  host.SetStatus(kStatusScripts);
  result.scriptStepBegun = true;
  std::optional<RecordedScriptProgress> progress;
  if (journal.writer) {
    journal.writer->StepBegun(RecordedStep::Scripts);
    progress.emplace(journal, state.EnvirDir);
  }
  if (!RenumberScriptItems(state, host, inputs.idOffset, outputs, entriesAdded,
                           progress ? &*progress : nullptr)) {
    return StepsEnd::Stopped;
  }
  if (journal.writer) journal.writer->StepDone(RecordedStep::Scripts, {});
  return StepsEnd::Finished;
}

// Whether the run starts, resumes or is refused, by the record of the latest run.
struct StartDecision {
  RunRefusal refusal = RunRefusal::None;
  std::optional<Message> reason;
  std::optional<RunRecordContents> resumes;
};

StartDecision DecideStart(std::optional<RunRecordContents> earlier, const RunInputs& inputs,
                          FrontEnd& host) {
  StartDecision decision;
  if (!earlier) return decision;
  if (earlier->outcome == RecordedOutcome::Complete) {
    if (host.AnswerEarlierRun(EarlierRun::Converted, ConvertedAlreadyQuestion(*earlier),
                              kEarlierRunCaption) != EarlierRunAnswer::ConvertAgain) {
      decision.refusal = RunRefusal::ConvertedAlready;
      decision.reason = ConvertedAlreadyReason(*earlier);
    }
    return decision;
  }
  EarlierRunAnswer answer = host.AnswerEarlierRun(
      EarlierRun::Unfinished, UnfinishedRunQuestion(*earlier), kEarlierRunCaption);
  if (answer == EarlierRunAnswer::Stop) {
    decision.refusal = RunRefusal::Unfinished;
    decision.reason = UnfinishedRunReason(*earlier);
  } else if (answer == EarlierRunAnswer::Resume) {
    if (earlier->header.idOffset != inputs.idOffset ||
        earlier->header.pluginKind != inputs.pluginKind) {
      decision.refusal = RunRefusal::OtherSettings;
      decision.reason = OtherSettingsReason(*earlier, inputs.idOffset, inputs.pluginKind);
    } else if (earlier->olderFormat) {
      decision.refusal = RunRefusal::OtherSettings;
      decision.reason = Message(MessageId::ResumeOfHashRecord);
    } else if (!earlier->header.backupFolder.empty()) {
      // Its backup holds the originals of the files it changed only: the files a resume
      // changed would stay changed when the tree is restored from it.
      decision.refusal = RunRefusal::OtherSettings;
      decision.reason = Message(MessageId::ResumeBeyondBackup, {earlier->header.backupFolder});
    } else {
      decision.resumes = std::move(earlier);
    }
  }
  return decision;
}

// The failures as the record keeps them: in the run's language, one a line, a system error
// in English with the system's own message.
std::string RecordedText(const std::vector<Message>& failures, MessageLanguage language) {
  std::string text;
  for (const Message& failure : failures) {
    if (!text.empty()) text += "\n";
    text += language == MessageLanguage::English
                ? Worded(failure, language, &core::platform::MessageOf)
                : Worded(failure, language);
  }
  return text;
}

void Fail(RunResult& result, std::vector<Message> failures, MessageLanguage language) {
  result.outcome = RunOutcome::Failed;
  result.error = RecordedText(failures, language);
  result.failures = std::move(failures);
}

}  // namespace

RunResult PerformConversionRun(const RunInputs& inputs, RunResults& state, FrontEnd& host,
                               const Clock& clock) {
  DiskWriter disk;
  return PerformConversionRun(inputs, state, host, disk, nullptr, clock);
}

RunResult PerformConversionRun(const RunInputs& inputs, RunResults& state, FrontEnd& host,
                               EnvirWriter& writer, FileChangeObserver* changes,
                               const Clock& clock) {
  return PerformConversionRun(inputs, state, host, writer, changes, core::NativeFileCalls(), clock);
}

RunResult PerformConversionRun(const RunInputs& inputs, RunResults& state, FrontEnd& host,
                               EnvirWriter& writer, FileChangeObserver* changes,
                               core::FileCalls& files, const Clock& clock) {
  RunResult result;
  RunOutputs outputs(writer, changes);
  // A preview changes nothing, so there is nothing to have backed up.
  if (outputs.ChangesTree() && !host.AskYesNo(kConfirmText, kConfirmCaption)) return result;

  std::time_t now = clock();
  fs::path logPath = MakeLogPath(*std::localtime(&now));

  if (inputs.envirPath.empty() || !core::IsExistingDirectory(inputs.envirPath)) {
    host.ShowInformation(std::string(kMissingEnvirText) + "\n'" +
                             core::DisplayFromPath(inputs.envirPath).bytes() + "'",
                         kMissingEnvirCaption);
    result.outcome = RunOutcome::Stopped;
    return result;
  }
  state.EnvirDir = MakeEnvirDir(inputs.envirPath);
  state.FileNotices.clear();
  if (!outputs.ChangesTree()) {
    state.FileNotices.push_back(LogLabels().notice + kPreviewLogText);
  }

  // The lock, the record and the log exist before the first change: a run that cannot keep
  // them changes nothing.
  std::optional<core::ProcessLock> lock;
  std::optional<RunLog> log;
  std::optional<RunRecordWriter> record;
  std::optional<RunRecordContents> resumes;
  try {
    outputs.Begin(EnvirLayout::Of(state.EnvirDir), files);
    CheckFixedFiles(inputs, outputs.Layout(), outputs.Tree());
    writer.Prepare();
    // A preview leaves the Envir directory as it is: no record, and so no lock in it either.
    const fs::path recordFolder =
        outputs.ChangesTree() ? PrepareRecordFolder(outputs.Tree(), state.EnvirDir) : fs::path();
    std::string heldBy;
    if (outputs.ChangesTree()) {
      lock = core::ProcessLock::TryTake(
          outputs.Tree(), recordFolder / kLockFileName,
          "process " + std::to_string(core::platform::CurrentProcessId()) + " (" +
              (inputs.programName.empty() ? std::string("unnamed") : inputs.programName) + ")",
          heldBy);
    }
    StartDecision decision;
    if (!outputs.ChangesTree()) {
      // nothing to decide: a preview changes nothing, whatever ran before
    } else if (!lock) {
      decision.refusal = RunRefusal::Locked;
      decision.reason = LockedReason(heldBy);
    } else {
      decision =
          DecideStart(ReadRunRecord(outputs.Tree(), recordFolder / kRecordFileName), inputs, host);
    }
    if (decision.refusal != RunRefusal::None) {
      result.outcome = RunOutcome::Refused;
      result.refusal = decision.refusal;
      result.error = RecordedText({*decision.reason}, inputs.language);
      result.failures = {*decision.reason};
      return result;
    }
    resumes = std::move(decision.resumes);
    log.emplace(logPath);
    logPath = log->path();
    // What a killed run left is whole again; when that run is finished now, the record says
    // what it did, and its leftovers are no part of the conversion's log.
    if (FinishLeftoversBesideFixedFiles(state, outputs) && !resumes) {
      std::size_t none = 0;
      log->WriteNew(state.FileNotices, none);
      throw MessageError(Message(MessageId::LeftoverRestoredNothingConverted, {logPath}));
    }
    if (resumes) state.FileNotices.clear();
    const fs::path recordPath = recordFolder / kRecordFileName;
    if (!outputs.ChangesTree()) {
      // a preview keeps no record
    } else if (resumes) {
      record.emplace(
          RunRecordWriter::Continue(outputs.Tree(), recordPath, *resumes, LocalTimeText(now)));
    } else {
      record.emplace(RunRecordWriter::Start(
          outputs.Tree(), recordPath,
          {inputs.toolVersion, inputs.idOffset, inputs.pluginKind, fs::absolute(inputs.effectFile),
           fs::absolute(inputs.bindingFile), LocalTimeText(now), writer.OriginalsFolder()}));
    }
  } catch (const std::exception& failure) {
    Fail(result, {MessageOf(failure)}, inputs.language);
    return result;
  }
  result.resumed = resumes.has_value();
  RunJournal journal{record ? &*record : nullptr, resumes ? &*resumes : nullptr};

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
    end = RunSteps(inputs, state, host, outputs, journal, result, writeNewEntries);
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
      result.logPath = logPath;
      host.OpenDocument(logPath);
    } catch (const std::exception& failure) {
      failures.push_back(MessageOf(failure));
    }
  }
  if (std::optional<Message> failure =
          SyncWhatWasWritten(outputs.Tree(), logPath.parent_path(), writer.OriginalsFolder())) {
    failures.push_back(std::move(*failure));
  }
  // The outcome is recorded once the files are on disk: a complete record stands for a
  // complete tree.
  try {
    if (!record) {
      // a preview keeps no record
    } else if (!failures.empty()) {
      record->Ended(RecordedOutcome::Failed, Utf8View(RecordedText(failures, inputs.language)));
    } else {
      record->Ended(end == StepsEnd::Stopped ? RecordedOutcome::Interrupted
                                             : RecordedOutcome::Complete);
    }
  } catch (const std::exception& failure) {
    failures.push_back(MessageOf(failure));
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
  host.SetStatus(kStatusDone);
  result.outcome = RunOutcome::Complete;
  return result;
}

}  // namespace larkspan::core
