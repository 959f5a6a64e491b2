#include "window/form/FormBehaviour.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "core/backup/DefaultBackupFolder.h"
#include "core/backup/RestoreBackup.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/messages/MessageError.h"
#include "core/messages/MessageWording.h"
#include "core/run/ConversionRun.h"
#include "core/run/EnvirDir.h"
#include "core/run/LogFolder.h"
#include "core/run/ProductVersion.h"
#include "core/steps/OffsetText.h"
#include "window/form/FormLayout.h"

namespace larkspan::form {
namespace fs = std::filesystem;
using namespace core::text_literals;

namespace {

// A path field holds the exact text of its path (see FormView::EditText).
fs::path PathInField(const FormView& view, FormEdit edit) {
  return core::PathFromExactText(view.EditText(edit));
}

core::Utf8String Quoted(const fs::path& path) {
  return "'"_utf8 + core::DisplayFromPath(path) + "'"_utf8;
}

core::Utf8String Chinese(const core::Message& message) {
  return core::Worded(message, core::MessageLanguage::Chinese);
}

}  // namespace

FormBehaviour::FormBehaviour(FormView& view, FormDialogs& dialogs, core::FileCalls& files)
    : view_(view), dialogs_(dialogs), files_(files) {}

void FormBehaviour::FormCreate() {
  view_.SetStatus(core::kStatusIdle);
  view_.SetActionAvailable(FormAction::OpenLog, false);
  view_.SetActionAvailable(FormAction::OpenFolder, false);
  const core::LogFolderChoice logs = core::CreateLogFolder(files_);
  if (!logs.workingFolderFailure) return;
  const core::Utf8String workingFailure =
      core::Worded(*logs.workingFolderFailure, core::MessageLanguage::Chinese);
  if (!logs.folder.empty()) {
    dialogs_.ShowInformation(kLogFolderFallback + "'"_utf8 +
                                 core::DisplayFromPath(fs::absolute(core::kLogFolderName)) +
                                 "'：\n"_utf8 + workingFailure + kLogFolderFallbackMiddle +
                                 "'"_utf8 + core::DisplayFromPath(logs.folder) + "'"_utf8,
                             kInformationCaption);
    return;
  }
  core::Utf8String message = kNoLogFolder + "\n"_utf8 + workingFailure;
  if (logs.userFolderFailure) {
    message += "\n"_utf8 + core::Worded(*logs.userFolderFailure, core::MessageLanguage::Chinese);
  }
  dialogs_.ShowError(message);
}

std::optional<std::int32_t> FormBehaviour::OffsetInField(core::Utf8View typed) {
  std::optional<std::int64_t> number =
      core::ParseDecimalOffset(core::AsciiFromFullWidthDigits(typed.bytes()));
  if (!number) return std::nullopt;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(*number, core::kMinIdOffset, core::kMaxIdOffset));
}

std::optional<std::int32_t> FormBehaviour::OffsetForRun() {
  const core::Utf8String typed = view_.OffsetText();
  const std::optional<std::int32_t> offset = OffsetInField(typed);
  if (!offset) {
    dialogs_.ShowInformation(kOffsetUnreadable + "'"_utf8 + core::EscapeForDisplay(typed) +
                                 "'"_utf8 + kOffsetUnreadableEnd,
                             kInformationCaption);
    return std::nullopt;
  }
  offset_ = *offset;
  view_.ShowOffset(*offset);
  // Offset 0 converts no index and no label: asked once, before the run's own questions.
  if (*offset == 0 && !dialogs_.AskYesNoDefaultNo(kOffsetZeroQuestion, core::kConfirmCaption)) {
    return std::nullopt;
  }
  return offset;
}

fs::path FormBehaviour::NearestExistingFolder(core::FileCalls& files, const fs::path& typed) {
  if (typed.empty()) return {};
  std::error_code error;
  fs::path folder = fs::absolute(typed, error);
  if (error) return {};
  while (!folder.empty()) {
    if (core::IsExistingDirectory(files, folder)) return folder;
    fs::path parent = folder.parent_path();
    if (parent == folder) break;
    folder = std::move(parent);
  }
  return {};
}

void FormBehaviour::ChoosePluginFile(FormEdit edit, core::Utf8View title) {
  if (runInProgress_) return;
  fs::path start = NearestExistingFolder(files_, PathInField(view_, FormEdit::EnvirDir));
  if (auto chosen = dialogs_.ChooseFile(title, start)) {
    view_.SetEditText(edit, core::ExactTextFromPath(*chosen));
  }
}

void FormBehaviour::EditDropEffectListButtonClick() {
  ChoosePluginFile(FormEdit::DropEffectList, kEffectFileTitle);
}

void FormBehaviour::EditDropItemEffectListButtonClick() {
  ChoosePluginFile(FormEdit::DropItemEffectList, kBindingFileTitle);
}

void FormBehaviour::EditEnvirDirButtonClick() {
  if (runInProgress_) return;
  fs::path start = NearestExistingFolder(files_, PathInField(view_, FormEdit::EnvirDir));
  if (auto chosen = dialogs_.ChooseFolder(kEnvirFolderCaption, start)) {
    view_.SetEditText(FormEdit::EnvirDir, core::ExactTextFromPath(*chosen));
  }
}

void FormBehaviour::RzButtonStartClick() {
  // The run lets pending events run after each script, so a second click can arrive here.
  if (runInProgress_) return;
  const std::optional<std::int32_t> offset = OffsetForRun();
  if (!offset) return;
  runInProgress_ = true;
  stopRequested_ = false;
  view_.SetRunning(true);

  core::RunInputs inputs;
  inputs.envirPath = PathInField(view_, FormEdit::EnvirDir);
  inputs.effectFile = PathInField(view_, FormEdit::DropEffectList);
  inputs.bindingFile = PathInField(view_, FormEdit::DropItemEffectList);
  inputs.pluginKind = view_.EspLayoutChosen() ? core::PluginKind::Esp : core::PluginKind::Other;
  inputs.idOffset = *offset;
  inputs.language = core::MessageLanguage::Chinese;
  view_.SetStatusDetail("+"_utf8 + core::Utf8String::Decimal(inputs.idOffset));
  inputs.toolVersion = std::string(core::ProductVersion());
  inputs.programName = "Larkspan";

  core::RunResult result;
  try {
    result = Perform(inputs);
  } catch (const std::exception& failure) {
    result.outcome = core::RunOutcome::Failed;
    result.failures = {core::MessageOf(failure)};
  }
  runInProgress_ = false;
  view_.SetStatusDetail(core::Utf8View());
  if (result.envirSubfolder) {
    view_.SetEditText(FormEdit::EnvirDir, core::ExactTextFromPath(*result.envirSubfolder));
  }
  ShowOutcome(result);
  ShowRunPlaces(result);
  view_.SetRunning(false);
  if (closeRequested_) view_.CloseWindow();
}

void FormBehaviour::ShowOutcome(const core::RunResult& result) {
  // The list keeps only this run's entries once the script step has begun.
  if (result.scriptStepBegun) {
    view_.TruncateList(manualFix_.size());
    shownManualFix_ = manualFix_;
  }
  switch (result.outcome) {
    case core::RunOutcome::Declined:
    case core::RunOutcome::Stopped:
      view_.SetStatus(core::kStatusIdle);
      return;
    case core::RunOutcome::Refused:
      view_.SetStatus(core::kStatusIdle);
      // A refusal the user chose (No to a question about the earlier run, or to converting the
      // Envir subfolder offered) needs no message.
      if (result.refusal == core::RunRefusal::OtherSettings ||
          result.refusal == core::RunRefusal::NotAsRecorded ||
          result.refusal == core::RunRefusal::NothingToResume ||
          result.refusal == core::RunRefusal::Locked ||
          (result.refusal == core::RunRefusal::NotEnvir &&
           result.failures.front().id() != core::MessageId::NotAnEnvirDirectorySubfolder)) {
        dialogs_.ShowError(core::WordedLines(result.failures, core::MessageLanguage::Chinese));
      }
      return;
    case core::RunOutcome::Interrupted:
      view_.SetStatus(kStatusStopped);
      return;
    case core::RunOutcome::Complete:
      // The run's last status says what it did, a light-pillar step left out or alone.
      return;
    case core::RunOutcome::Failed: {
      view_.SetStatus(kStatusFailed);
      core::Utf8String message = core::WordedLines(result.failures, core::MessageLanguage::Chinese);
      if (!result.written.empty() || result.scriptStepBegun) {
        message += "\n\n"_utf8 + kAlreadyWritten;
        for (const fs::path& file : result.written) message += "\n"_utf8 + Quoted(file);
        if (result.scriptStepBegun) message += "\n"_utf8 + kScriptsAlreadyWritten;
      }
      dialogs_.ShowError(message);
      return;
    }
  }
}

void FormBehaviour::ListBoxTransformDblClick() {
  std::optional<std::size_t> selected = view_.SelectedListEntry();
  if (!selected || *selected >= shownManualFix_.size()) return;
  const fs::path& script = shownManualFix_[*selected];
  if (!dialogs_.OpenDocument(script)) {
    dialogs_.ShowInformation(kScriptNotOpened + "\n"_utf8 + Quoted(script), kInformationCaption);
  }
}

void FormBehaviour::SpinEdit1Exit() {
  if (std::optional<std::int32_t> offset = OffsetInField(view_.OffsetText())) offset_ = *offset;
  view_.ShowOffset(offset_);
}

bool FormBehaviour::CloseRequested() {
  // Closing during a run waits for its end, since the run uses the window's shared state;
  // the user may have the run stop after the file in hand.
  if (!runInProgress_) return true;
  if (closeRequested_) return false;
  closeRequested_ = true;
  stopRequested_ = dialogs_.AskYesNo(kStopQuestion, kStopCaption);
  if (stopRequested_) view_.SetStatus(kStatusStopping);
  return false;
}

bool FormBehaviour::AskYesNo(core::Utf8View text, core::Utf8View caption) {
  return dialogs_.AskYesNo(text, caption);
}

void FormBehaviour::ShowInformation(core::Utf8View text, core::Utf8View caption) {
  dialogs_.ShowInformation(text, caption);
}

void FormBehaviour::SetStatus(core::Utf8View text) {
  if (stopRequested_) return;  // "stopping" stays until the run has ended
  view_.SetStatus(text);
}

void FormBehaviour::SetProgress(int position, int maximum) {
  view_.SetProgress(position, maximum);
}

void FormBehaviour::ClearManualFixList() {
  manualFix_.clear();
}

void FormBehaviour::AddManualFixEntry(const fs::path& script) {
  const std::size_t index = manualFix_.size();
  manualFix_.push_back(script);
  if (index < shownManualFix_.size() && shownManualFix_[index] == script) return;
  view_.TruncateList(index);
  shownManualFix_.resize(index);
  view_.AddListEntry(core::DisplayFromPath(script));
  shownManualFix_.push_back(script);
}

void FormBehaviour::ProcessPendingEvents() {
  view_.ProcessPendingEvents();
}

void FormBehaviour::OpenDocument(const fs::path& document) {
  // A preview's log stays closed: the pane shows what the preview found, and 打开日志 opens it.
  if (previewing_) return;
  // The run opens only its log: without it the operator could not find what the run did.
  if (!dialogs_.OpenDocument(document)) {
    dialogs_.ShowInformation(kLogNotOpened + "\n"_utf8 + Quoted(document), kInformationCaption);
  }
}

bool FormBehaviour::StopRequested() {
  // Asked between steps and files: a close of the window is seen there, not only once the
  // script step lets events run.
  view_.ProcessPendingEvents();
  return stopRequested_;
}

core::EarlierRunAnswer FormBehaviour::AnswerEarlierRun(core::EarlierRun earlier,
                                                       core::Utf8View question,
                                                       core::Utf8View caption) {
  if (!dialogs_.AskYesNoDefaultNo(question, caption)) return core::EarlierRunAnswer::Stop;
  return earlier == core::EarlierRun::Converted ? core::EarlierRunAnswer::ConvertAgain
                                                : core::EarlierRunAnswer::Resume;
}

bool FormBehaviour::AnswerRunQuestion(core::RunQuestion, const core::Message& text) {
  return dialogs_.AskYesNoDefaultNo(core::Worded(text, core::MessageLanguage::Chinese),
                                    core::kConfirmCaption);
}

core::BackupRequest FormBehaviour::BackupRequestFor() const {
  if (!view_.BackupChosen()) return {};
  core::BackupRequest request;
  if (backupPlace_) {
    request.kind = core::BackupRequest::Kind::InFolder;
    request.folder = *backupPlace_;
  } else {
    request.kind = core::BackupRequest::Kind::BesideEnvir;
  }
  return request;
}

core::RunResult FormBehaviour::Perform(core::RunInputs& inputs) {
  if (previewing_) {
    previewed_.clear();
    core::PreviewWriter preview;
    return core::PerformConversionRun(inputs, state_, *this, preview, this, files_);
  }
  const std::time_t now = std::time(nullptr);
  inputs.backup = BackupRequestFor();
  core::DiskWriter disk;
  // The backup folder and the log are named by the time of the click.
  return core::PerformConversionRun(inputs, state_, *this, disk, nullptr, files_,
                                    [now] { return now; });
}

void FormBehaviour::ShowRunPlaces(const core::RunResult& result) {
  if (result.logPath) {
    lastLog_ = result.logPath;
    core::Utf8String text = kStatusLog + Quoted(*result.logPath);
    if (result.backupFolder) text += kStatusBackup + Quoted(*result.backupFolder);
    view_.SetStatusLog(text);
  } else {
    view_.SetStatusLog(kStatusNoLog);
  }
  // What a preview showed is no longer what a run would change once a run has changed it.
  if (!previewing_ && result.logPath && !previewed_.empty()) {
    previewed_.clear();
    view_.SetPreviewEntries({});
    view_.ShowPreviewSummary({});
    view_.ShowDiff({});
  }
  view_.SetActionAvailable(FormAction::OpenLog, lastLog_.has_value());
  view_.SetActionAvailable(FormAction::OpenFolder, !state_.EnvirDir.empty());
  // A preview that reached its steps shows what they would change.
  if (previewing_ && result.logPath) ShowPreview();
}

void FormBehaviour::OnFileChanged(const core::FileChange& change) {
  previewed_.push_back({change.relative, change.kind == core::FileChangeKind::Created,
                        std::string(change.before), std::string(change.after),
                        Chinese(core::ChangeLineMessage(change))});
}

void FormBehaviour::ShowPreview() {
  std::vector<core::Utf8String> entries;
  for (const PreviewedFile& file : previewed_) entries.push_back(file.line);
  view_.SetPreviewEntries(entries);
  core::Utf8String summary =
      previewed_.empty()
          ? core::Utf8String(kPreviewNothing)
          : Chinese(core::Message(core::MessageId::PreviewSummary, {previewed_.size()}));
  if (!manualFix_.empty()) {
    summary += "\n"_utf8 + kPreviewManualFix +
               core::Utf8String::Decimal(static_cast<std::int64_t>(manualFix_.size())) +
               kPreviewManualFixEnd;
  }
  view_.ShowPreviewSummary(summary);
  if (previewed_.empty()) {
    view_.ShowDiff({});
    return;
  }
  view_.SelectPreviewEntry(0);
  ListBoxPreviewClick();
}

void FormBehaviour::RzButtonPreviewClick() {
  if (runInProgress_) return;
  previewing_ = true;
  RzButtonStartClick();
  previewing_ = false;
}

void FormBehaviour::ListBoxPreviewClick() {
  std::optional<std::size_t> selected = view_.SelectedPreviewEntry();
  if (!selected || *selected >= previewed_.size()) return;
  const PreviewedFile& file = previewed_[*selected];
  std::vector<core::DiffRow> rows =
      core::DiffRows({core::PatchName(file.relative), file.created, file.before, file.after});
  // A view lays out every row it is given: a script of a million lines would hold the window.
  if (rows.size() > kMaxDiffRows) {
    const std::size_t leftOut = rows.size() - kMaxDiffRows;
    rows.resize(kMaxDiffRows);
    rows.push_back({core::DiffRow::Kind::Note,
                    kDiffRowsLeftOut +
                        core::Utf8String::Decimal(static_cast<std::int64_t>(leftOut)) +
                        kDiffRowsLeftOutEnd});
  }
  view_.ShowDiff(rows);
}

void FormBehaviour::RzButtonRestoreClick() {
  if (runInProgress_) return;
  const fs::path given = PathInField(view_, FormEdit::EnvirDir);
  if (given.empty() || !core::IsExistingDirectory(files_, given)) {
    dialogs_.ShowInformation(core::kMissingEnvirText + "\n"_utf8 + Quoted(given),
                             core::kMissingEnvirCaption);
    return;
  }
  try {
    const fs::path envirDir = core::MakeEnvirDir(files_, given);
    const fs::path backup = core::RecordedBackupFolder(files_, envirDir);
    if (!dialogs_.AskYesNo(kRestoreQuestion + Quoted(backup) + kRestoreQuestionMiddle +
                               Quoted(envirDir) + kRestoreQuestionEnd,
                           kRestoreCaption)) {
      return;
    }
    core::RestoreReport done;
    try {
      done = core::RestoreBackup(backup, envirDir, false, core::BackupNamedBy::Record, files_);
    } catch (const core::RestoreRefused& refused) {
      core::Utf8String question = Chinese(refused.message());
      for (const fs::path& file : refused.changed()) question += "\n  "_utf8 + Quoted(file);
      question += "\n\n"_utf8 + kRestoreForceQuestion;
      if (!dialogs_.AskYesNoDefaultNo(question, kRestoreCaption)) return;
      done = core::RestoreBackup(backup, envirDir, true, core::BackupNamedBy::Record, files_);
    }
    const core::Utf8String report = Chinese(core::Message(
        core::MessageId::RestoreSummary, {done.restored.size(), done.removed.size(), backup}));
    view_.SetStatus(report);
    dialogs_.ShowInformation(report, kInformationCaption);
  } catch (const std::exception& failure) {
    dialogs_.ShowError(Chinese(core::MessageOf(failure)));
  }
}

void FormBehaviour::RzButtonBackupFolderClick() {
  if (runInProgress_) return;
  const fs::path start =
      backupPlace_
          ? *backupPlace_
          : NearestExistingFolder(files_, PathInField(view_, FormEdit::EnvirDir).parent_path());
  if (auto chosen = dialogs_.ChooseFolder(kBackupFolderCaption, start)) {
    backupPlace_ = *chosen;
    view_.ShowBackupPlace(kBackupPlaceChosen + Quoted(*chosen));
  }
}

void FormBehaviour::RzButtonOpenLogClick() {
  if (!lastLog_) return;
  if (!dialogs_.OpenDocument(*lastLog_)) {
    dialogs_.ShowInformation(kLogNotOpened + "\n"_utf8 + Quoted(*lastLog_), kInformationCaption);
  }
}

void FormBehaviour::RzButtonOpenFolderClick() {
  if (state_.EnvirDir.empty()) return;
  const fs::path folder = state_.EnvirDir.parent_path();  // without the trailing separator
  if (!dialogs_.OpenDocument(folder)) {
    dialogs_.ShowInformation(kFolderNotOpened + "\n"_utf8 + Quoted(folder), kInformationCaption);
  }
}

}  // namespace larkspan::form
