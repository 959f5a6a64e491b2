/*
 * Turns clicks, drops and close requests on the window into conversion runs, previews and
 * restores, and reports back through the view and the dialogs. RzButtonStartClick checks and saves
 * the inputs, then Perform hands this object to core::PerformConversionRun, which calls back for
 * questions, status, progress and list entries while the click handler is still on the stack. Some
 * callbacks let pending events run, so other handlers can be entered in the middle of a run;
 * runInProgress_ holds back those that would disturb it. A preview takes the same path with
 * previewing_ set, and a close asked for meanwhile waits in closeRequested_.
 */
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
#include "core/run/RunSummary.h"
#include "core/steps/OffsetText.h"
#include "window/form/FormDrop.h"
#include "window/form/FormLayout.h"
#include "window/form/TimeLeft.h"

namespace larkspan::form {
namespace fs = std::filesystem;
using namespace core::text_literals;

namespace {

// A path field holds the exact text of its path (see FormView::EditText).
fs::path PathInField(const FormView& view, FormEdit edit) {
  return core::PathFromExactText(view.EditText(edit));
}

// For messages only: a path's display text need not lead back to the same path, so callers keep
// the fs::path itself for opening or storing.
core::Utf8String Quoted(const fs::path& path) {
  return "'"_utf8 + core::DisplayFromPath(path) + "'"_utf8;
}

core::Utf8String Chinese(const core::Message& message) {
  return core::Worded(message, core::MessageLanguage::Chinese);
}

core::Utf8String AboutText() {
  return Chinese(core::Message(core::MessageId::AboutText,
                               {core::Utf8String(std::string(core::ProductVersion()))}));
}

// Each path field's stored value and the folder its browse was last answered in.
struct RememberedField {
  FormEdit edit;
  std::string_view value;
  std::string_view browseFolder;
};

// RestoreInputs and SaveInputs both walk this table, so a row added here is loaded and stored
// alike. The text views are the names the values are kept under in the settings, not the values
// themselves.
constexpr RememberedField kRememberedFields[] = {
    {FormEdit::EnvirDir, kSettingEnvirDir, kSettingBrowseEnvirDir},
    {FormEdit::DropEffectList, kSettingDropEffectList, kSettingBrowseDropEffectList},
    {FormEdit::DropItemEffectList, kSettingDropItemEffectList, kSettingBrowseDropItemEffectList}};

core::Count CountOf(std::size_t number) {
  return core::Count{static_cast<std::int64_t>(number)};
}

// How often the status shows the script in hand: tens of thousands of scripts would spend
// more time on the status than on themselves.
constexpr std::chrono::milliseconds kScriptShownInterval{100};

}  // namespace

// Only stores its collaborators; the view is first touched in FormCreate. View, dialogs, file
// calls and settings are not owned and must outlive this object. `settings` may be null, which
// RestoreInputs and SaveInputs check for.
FormBehaviour::FormBehaviour(FormView& view, FormDialogs& dialogs, core::FileCalls& files,
                             FormSettings* settings, FormClock clock)
    : view_(view),
      dialogs_(dialogs),
      files_(files),
      clock_(std::move(clock)),
      settings_(settings) {}

void FormBehaviour::FormCreate() {
  view_.SetStatus(core::kStatusIdle);
  view_.SetActionAvailable(FormAction::OpenLog, false);
  view_.SetActionAvailable(FormAction::OpenFolder, false);
  view_.ShowVersion(AboutText());
  RestoreInputs();
  const core::LogFolderChoice logs = core::CreateLogFolder(files_);
  // Three outcomes follow. With no failure nothing is said; with a failure but a folder, the user
  // is told why the working directory's folder was not made and which one is used instead; with no
  // folder at all, an error gives the reason, or both reasons when the user's own folder failed
  // too.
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
  // Clamped while still 64 bits wide, and only then narrowed. The other way round, 4294967297
  // would wrap to 1 and pass as a small offset instead of becoming the upper bound.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(*number, core::kMinIdOffset, core::kMaxIdOffset));
}

std::optional<std::int32_t> FormBehaviour::OffsetForRun() {
  const core::Utf8String typed = view_.OffsetText();
  const std::optional<std::int32_t> offset = OffsetInField(typed);
  if (!offset) {
    // The typed text is escaped before it is quoted in the message, and the field is left as typed
    // so that the user can correct it.
    dialogs_.ShowInformation(kOffsetUnreadable + "'"_utf8 + core::EscapeForDisplay(typed) +
                                 "'"_utf8 + kOffsetUnreadableEnd,
                             kInformationCaption);
    return std::nullopt;
  }
  // Stored and shown before the question about 0, so the field holds the clamped number even when
  // the user answers No and no run starts.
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
  // A relative path is taken from the working directory. The error_code form makes a path that
  // cannot be resolved give an empty result instead of an exception.
  fs::path folder = fs::absolute(typed, error);
  if (error) return {};
  // Climbs one level at a time: for /data/a/b, where only /data exists, it tests /data/a/b, then
  // /data/a, then returns /data. A typed file path works too, since the file is no directory and
  // its parent is tried next.
  while (!folder.empty()) {
    if (core::IsExistingDirectory(files, folder)) return folder;
    fs::path parent = folder.parent_path();
    // The parent of a root is the root itself, so without this check the loop would never end on a
    // drive or root that does not exist.
    if (parent == folder) break;
    folder = std::move(parent);
  }
  return {};
}

fs::path FormBehaviour::BrowseStart(FormEdit edit) const {
  auto last = browseFolders_.find(edit);
  // Both plug-in files are usually kept in one folder.
  if (last == browseFolders_.end() && edit != FormEdit::EnvirDir) {
    // The fallback works in both directions: a plug-in field without a folder of its own borrows
    // the other's. The Envir field borrows from neither.
    last = browseFolders_.find(edit == FormEdit::DropEffectList ? FormEdit::DropItemEffectList
                                                                : FormEdit::DropEffectList);
  }
  if (last != browseFolders_.end()) {
    // A remembered folder may have been deleted since, so the nearest one left above it is used.
    // The Envir field's path is tried only when nothing of the remembered path exists.
    fs::path start = NearestExistingFolder(files_, last->second);
    if (!start.empty()) return start;
  }
  return NearestExistingFolder(files_, PathInField(view_, FormEdit::EnvirDir));
}

void FormBehaviour::ChoosePluginFile(FormEdit edit, core::Utf8View title) {
  if (runInProgress_) return;
  // When the dialog yields no file, both the field and the remembered folder stay as they were.
  if (auto chosen = dialogs_.ChooseFile(title, BrowseStart(edit))) {
    view_.SetEditText(edit, core::ExactTextFromPath(*chosen));
    browseFolders_[edit] = chosen->parent_path();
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
  if (auto chosen = dialogs_.ChooseFolder(kEnvirFolderCaption, BrowseStart(FormEdit::EnvirDir))) {
    view_.SetEditText(FormEdit::EnvirDir, core::ExactTextFromPath(*chosen));
    // Remembers the chosen folder itself, where ChoosePluginFile remembers the file's parent, so
    // the next browse opens inside the folder last chosen.
    browseFolders_[FormEdit::EnvirDir] = *chosen;
  }
}

void FormBehaviour::RestoreInputs() {
  if (settings_ == nullptr) return;
  for (const RememberedField& field : kRememberedFields) {
    // A stored path that no longer exists is shown as it is: the run's start says what is
    // wrong with it, where a silent default would convert another tree.
    std::optional<core::ExactPathText> path = settings_->LoadPath(field.value);
    // A stored path that the view says it cannot hold is skipped and the field keeps its text. The
    // browse folder below is restored independently of that.
    if (path && view_.HoldsPath(*path)) view_.SetEditText(field.edit, *path);
    std::optional<core::ExactPathText> folder = settings_->LoadPath(field.browseFolder);
    if (folder && !folder->empty()) browseFolders_[field.edit] = core::PathFromExactText(*folder);
  }
  if (std::optional<core::Utf8String> layout = settings_->LoadText(kSettingPluginLayout)) {
    // Any other stored value is ignored, which leaves the layout choice as the view has it.
    if (layout->bytes() == kLayoutEsp || layout->bytes() == kLayoutOther) {
      view_.SetEspLayoutChosen(layout->bytes() == kLayoutEsp);
    }
  }
  if (std::optional<core::Utf8String> stored = settings_->LoadText(kSettingIdOffset)) {
    // The stored text goes through the same parsing and clamping as typed text, so a setting that
    // is unreadable or out of bounds cannot put a bad offset in the field.
    if (std::optional<std::int32_t> offset = OffsetInField(*stored)) {
      offset_ = *offset;
      view_.ShowOffset(*offset);
    }
  }
}

void FormBehaviour::SaveInputs() {
  if (settings_ == nullptr) return;
  for (const RememberedField& field : kRememberedFields) {
    settings_->SavePath(field.value, view_.EditText(field.edit));
    // A field whose browse was never answered has no entry here, and nothing is written for its
    // folder.
    auto folder = browseFolders_.find(field.edit);
    if (folder != browseFolders_.end()) {
      settings_->SavePath(field.browseFolder, core::ExactTextFromPath(folder->second));
    }
  }
  settings_->SaveText(kSettingPluginLayout,
                      core::Utf8View(view_.EspLayoutChosen() ? kLayoutEsp : kLayoutOther));
  // Text that is no number is not stored; the last good offset is. After 50 was shown and "abc"
  // typed over it, 50 is saved.
  settings_->SaveText(kSettingIdOffset, core::Utf8String::Decimal(
                                            OffsetInField(view_.OffsetText()).value_or(offset_)));
}

void FormBehaviour::FilesDropped(const std::vector<fs::path>& paths, int x, int y) {
  // A run reads its inputs once, at its start: fields filled in now would not be its own.
  if (runInProgress_) return;
  // Looked up once for the whole drop, so all paths share the same field under the pointer. When
  // two paths are placed in the same field, the later one stays; a path without a placement is
  // passed over.
  const std::optional<FormEdit> underPointer = PathFieldAt(x, y);
  for (const fs::path& path : paths) {
    if (std::optional<DropPlacement> placement = PlaceDropped(files_, path, underPointer)) {
      view_.SetEditText(placement->edit, core::ExactTextFromPath(placement->path));
    }
  }
}

core::Utf8String FormBehaviour::AboutEntry() {
  return Chinese(core::Message(core::MessageId::AboutEntry));
}

void FormBehaviour::AboutClick() {
  dialogs_.ShowInformation(AboutText(), AboutEntry());
}

void FormBehaviour::RzButtonStartClick() {
  // The run lets pending events run after each script, so a second click can arrive here.
  if (runInProgress_) return;
  const std::optional<std::int32_t> offset = OffsetForRun();
  if (!offset) return;
  // Saved before the run begins, so the inputs are kept even if the program ends during it. A
  // start given up at the offset questions has returned already and stores nothing.
  SaveInputs();
  runInProgress_ = true;
  // Must be cleared before the run's first callback: while it is set, SetStatus drops every text
  // and StopRequested ends the run.
  stopRequested_ = false;
  view_.SetRunning(true);
  // Cleared on the view directly, so that it happens before a preview as well. ShowSummary returns
  // at once for a preview, and the summary of the run before would otherwise stay on screen.
  view_.ShowSummary({});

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
  // A standard exception becomes a Failed result, so the code below still resets runInProgress_
  // and frees the window. The result then holds only the outcome and the failure, not what was
  // written before the throw.
  try {
    result = Perform(inputs);
  } catch (const std::exception& failure) {
    result.outcome = core::RunOutcome::Failed;
    result.failures = {core::MessageOf(failure)};
  }
  runInProgress_ = false;
  view_.SetStatusDetail(core::Utf8View());
  // The run may have used a subfolder of the directory typed. The field takes it over here, before
  // the inputs are saved again for a pending close.
  if (result.envirSubfolder) {
    view_.SetEditText(FormEdit::EnvirDir, core::ExactTextFromPath(*result.envirSubfolder));
  }
  ShowOutcome(result);
  ShowSummary(result);
  ShowRunPlaces(result);
  view_.SetRunning(false);
  // CloseRequested refused the close while the run was going, so it is carried out here. The
  // inputs are saved once more because the Envir field may have changed since the start.
  if (closeRequested_) {
    SaveInputs();
    view_.CloseWindow();
  }
}

void FormBehaviour::ShowOutcome(const core::RunResult& result) {
  // The list keeps only this run's entries once the script step has begun.
  if (result.scriptStepBegun) {
    // AddManualFixEntry leaves entries of the previous run standing behind the ones it has
    // confirmed. If the list showed A, B, C and this run found only A and B, nothing was redrawn,
    // and this cut to two entries removes C.
    view_.TruncateList(manualFix_.size());
    shownManualFix_ = manualFix_;
    ShowListCount(manualFix_.size());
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
        // A NotEnvir refusal gets here unless its first failure is the subfolder offer the user
        // declined. Reading front() relies on such a refusal carrying at least one failure.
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
      // The script step gets one general line instead of file names, so this part is also added
      // when `written` is empty but that step had begun.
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
  // The selection is an index into what the view shows, hence shownManualFix_. During a run
  // manualFix_ may be shorter or already hold other scripts at the same positions.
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
  if (!runInProgress_) {
    SaveInputs();
    return true;
  }
  if (closeRequested_) return false;
  // Set before the question opens, so that another close request arriving while it is shown
  // returns at the check above instead of asking again. It stays set after a No: the run then goes
  // on to its end and the window closes afterwards.
  closeRequested_ = true;
  stopRequested_ = dialogs_.AskYesNo(kStopQuestion, kStopCaption);
  // Goes to the view directly, because this class's own SetStatus shows nothing once
  // stopRequested_ is set.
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
  // Only the run's own list is emptied. The view and shownManualFix_ keep the old entries, for
  // AddManualFixEntry to compare with.
  manualFix_.clear();
}

void FormBehaviour::AddManualFixEntry(const fs::path& script) {
  const std::size_t index = manualFix_.size();
  manualFix_.push_back(script);
  // The entries before `index` are the same in both lists, so one that matches too needs no
  // redraw. With A, B, C shown and a run finding A and then D, A is kept, the list is cut to one
  // entry and D is appended; a C found later is added anew. The heading may show the old count
  // until an entry differs or ShowOutcome sets it.
  if (index < shownManualFix_.size() && shownManualFix_[index] == script) return;
  view_.TruncateList(index);
  shownManualFix_.resize(index);
  view_.AddListEntry(core::DisplayFromPath(script));
  shownManualFix_.push_back(script);
  ShowListCount(manualFix_.size());
}

void FormBehaviour::ShowListCount(std::size_t count) {
  view_.SetListHeading(
      Chinese(core::Message(core::MessageId::ManualFixListHeading, {CountOf(count)})));
}

void FormBehaviour::ScriptsListed(std::size_t files) {
  SetStatus(Chinese(core::Message(core::MessageId::ListingScripts, {CountOf(files)})));
}

void FormBehaviour::ScriptReached(std::size_t number, std::size_t total, const fs::path& script) {
  const auto now = clock_();
  // Scripts are numbered from 1; the first one restarts the time from which the time left is
  // worked out.
  if (number <= 1) scriptsBegun_ = now;
  // The first and the last script are always shown, those between only when 100 ms have passed
  // since the last one shown. Script 7 of 500, reached 40 ms after script 6 was shown, is skipped.
  if (number > 1 && number < total && now - scriptShown_ < kScriptShownInterval) return;
  scriptShown_ = now;
  // The path below the Envir directory: the start is the same for every script.
  fs::path shown = script;
  const fs::path::string_type& envir = state_.EnvirDir.native();
  // EnvirDir ends with a separator, so cutting it off leaves a relative path: with /d/Envir/ the
  // script /d/Envir/a/b.txt is shown as a/b.txt. A script that does not start with it is shown in
  // full.
  if (!envir.empty() && script.native().starts_with(envir)) {
    shown = fs::path(script.native().substr(envir.size()));
  }
  core::Utf8String text = Chinese(
      core::Message(core::MessageId::ScriptProgress, {CountOf(number), CountOf(total), shown}));
  // The script in hand is not finished yet, so one less is counted as done: at script 11 of 100,
  // the elapsed time covers ten. When no estimate is given, the text goes without one.
  if (auto left = TimeLeft(number - 1, total, now - scriptsBegun_)) {
    text += "  "_utf8 + Chinese(TimeLeftMessage(*left));
  }
  SetStatus(text);
}

void FormBehaviour::ShowSummary(const core::RunResult& result) {
  if (previewing_) return;
  if (std::optional<core::RunSummary> summary = core::SummaryOf(result, state_)) {
    view_.ShowSummary(core::Worded(*summary, core::MessageLanguage::Chinese));
  }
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
  // Read after the events have run, since CloseRequested may have set it during the call above.
  // Read earlier, the stop would be noticed only at the next check.
  return stopRequested_;
}

core::EarlierRunAnswer FormBehaviour::AnswerEarlierRun(core::EarlierRun earlier,
                                                       core::Utf8View question,
                                                       core::Utf8View caption) {
  if (!dialogs_.AskYesNoDefaultNo(question, caption)) return core::EarlierRunAnswer::Stop;
  // Yes means something different for each kind of earlier run: a Converted one is converted
  // again, any other is resumed.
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
    // OnFileChanged appends to this list during the run, so the entries of the preview before must
    // go first.
    previewed_.clear();
    core::PreviewWriter preview;
    return core::PerformConversionRun(inputs, state_, *this, preview, this, files_);
  }
  // Taken once and captured by value, so each call of the lambda gives the same time, however long
  // the run takes, and the names made from it agree.
  const std::time_t now = std::time(nullptr);
  inputs.backup = BackupRequestFor();
  core::DiskWriter disk;
  // The backup folder and the log are named by the time of the click.
  return core::PerformConversionRun(inputs, state_, *this, disk, nullptr, files_,
                                    [now] { return now; });
}

void FormBehaviour::ShowRunPlaces(const core::RunResult& result) {
  if (result.logPath) {
    // Replaced only when there is a new log. After a run without one, the status bar says so, but
    // the button still opens the log of the run before.
    lastLog_ = result.logPath;
    core::Utf8String text = kStatusLog + Quoted(*result.logPath);
    if (result.backupFolder) text += kStatusBackup + Quoted(*result.backupFolder);
    view_.SetStatusLog(text);
  } else {
    view_.SetStatusLog(kStatusNoLog);
  }
  // What a preview showed is no longer what a run would change once a run has changed it.
  if (!previewing_ && result.logPath && !previewed_.empty()) {
    // The list and the three parts of the pane are emptied together, because ListBoxPreviewClick
    // uses the pane's selection as an index into previewed_.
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
  // The texts are copied because the diff is built only when the entry is selected, which is after
  // the run has ended. Both versions of each changed file stay in memory until the list is
  // cleared.
  previewed_.push_back({change.relative, change.kind == core::FileChangeKind::Created,
                        std::string(change.before), std::string(change.after),
                        Chinese(core::ChangeLineMessage(change))});
}

void FormBehaviour::ShowPreview() {
  std::vector<core::Utf8String> entries;
  // The pane's entries keep the order of previewed_, so an entry's position there is its index
  // here.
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
  // Called directly, so that the first diff appears whether or not the view reports a selection
  // made by the program.
  ListBoxPreviewClick();
}

void FormBehaviour::RzButtonPreviewClick() {
  // RzButtonStartClick makes the same check, but it is needed here too: a click during a run would
  // otherwise switch previewing_ on and off again while that run is still reading it.
  if (runInProgress_) return;
  previewing_ = true;
  // The whole preview, with its results shown, happens inside this call, so previewing_ holds for
  // every callback and is reset only afterwards.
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
    // Counted before the rows are cut. With five rows too many, kMaxDiffRows rows remain and a
    // note giving 5 follows, so the view gets one row more than the limit.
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
    // Both lookups stand inside the try, so a failure in them is told in an error box. The window
    // has not been marked as running by then.
    const fs::path envirDir = core::MakeEnvirDir(files_, given);
    const fs::path backup = core::RecordedBackupFolder(files_, envirDir);
    if (!dialogs_.AskYesNo(kRestoreQuestion + Quoted(backup) + kRestoreQuestionMiddle +
                               Quoted(envirDir) + kRestoreQuestionEnd,
                           kRestoreCaption)) {
      return;
    }
    // A restore is stopped as a run is: closing the window asks, and the restore ends after
    // the file in hand.
    runInProgress_ = true;
    stopRequested_ = false;
    view_.SetRunning(true);
    // The callback passed in is StopRequested, which also lets pending events run; that is how a
    // close of the window is noticed during the restore.
    auto restore = [&](bool force) {
      return core::RestoreBackup(backup, envirDir, force, core::BackupNamedBy::Record, files_,
                                 [this] { return StopRequested(); });
    };
    core::RestoreReport done;
    try {
      // Tried without force first. A refusal lists the changed files, and only a Yes to the second
      // question, where No is the default, repeats the restore with force.
      done = restore(false);
    } catch (const core::RestoreRefused& refused) {
      core::Utf8String question = Chinese(refused.message());
      for (const fs::path& file : refused.changed()) question += "\n  "_utf8 + Quoted(file);
      question += "\n\n"_utf8 + kRestoreForceQuestion;
      if (!dialogs_.AskYesNoDefaultNo(question, kRestoreCaption)) {
        EndRestore();
        return;
      }
      done = restore(true);
    }
    EndRestore();
    const core::MessageId what =
        done.interrupted ? core::MessageId::RestoreInterrupted : core::MessageId::RestoreSummary;
    const core::Utf8String report =
        Chinese(core::Message(what, {done.restored.size(), done.removed.size(), backup}));
    // Set on the view directly: after an interrupted restore stopRequested_ is still set, and this
    // class's own SetStatus would drop the report.
    view_.SetStatus(report);
    dialogs_.ShowInformation(report, kInformationCaption);
  } catch (const std::exception& failure) {
    EndRestore();
    dialogs_.ShowError(Chinese(core::MessageOf(failure)));
  }
  if (closeRequested_) view_.CloseWindow();
}

void FormBehaviour::EndRestore() {
  // The failure path of a restore also comes here when the error arose before the window was
  // marked as running; then there is nothing to undo.
  if (!runInProgress_) return;
  runInProgress_ = false;
  view_.SetRunning(false);
}

void FormBehaviour::RzButtonBackupFolderClick() {
  if (runInProgress_) return;
  // Starts in the folder chosen before, otherwise in the nearest existing one above the Envir
  // directory. The choice is not among what SaveInputs stores, so it lasts only as long as this
  // object.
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
  // Uses the directory the runs recorded in the shared state, not the field's text, which may have
  // been changed since.
  if (state_.EnvirDir.empty()) return;
  // For /d/Envir/ this gives /d/Envir. It relies on the separator at the end: without one, the
  // folder above would be opened.
  const fs::path folder = state_.EnvirDir.parent_path();  // without the trailing separator
  if (!dialogs_.OpenDocument(folder)) {
    dialogs_.ShowInformation(kFolderNotOpened + "\n"_utf8 + Quoted(folder), kInformationCaption);
  }
}

}  // namespace larkspan::form
