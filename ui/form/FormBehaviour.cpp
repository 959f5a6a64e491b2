/*
 * Handles the form's events and also serves as the host of the conversion run. A start click
 * gathers the fields into RunInputs, and the run then calls back into this object for status,
 * progress, list entries and questions. Handlers can be entered while the run is still on the
 * stack, because it lets pending events through, so three flags coordinate them: runInProgress_
 * blocks browsing and a second run, closeRequested_ puts off closing, and stopRequested_ is what
 * the run reads.
 */
#include "FormBehaviour.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "FormLayout.h"
#include "conversion/ConversionRun.h"
#include "conversion/LogFolder.h"
#include "conversion/OffsetText.h"
#include "text/PathText.h"

namespace larkspan::form {
namespace fs = std::filesystem;

// Going through std::u8string makes the path constructor read the bytes as UTF-8. From a plain
// std::string it would take them in the native narrow encoding, which on Windows need not be
// UTF-8.
fs::path PathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

FormBehaviour::FormBehaviour(FormView& view, FormDialogs& dialogs)
    : view_(view), dialogs_(dialogs) {}

void FormBehaviour::FormCreate() {
  view_.SetStatus(conversion::kStatusIdle);
  try {
    conversion::CreateLogFolder();
  } catch (const std::exception& failure) {
    dialogs_.ShowError(failure.what());
  }
}

std::int32_t FormBehaviour::OffsetFromText(const std::string& typed) {
  // The number stays in 64 bits until it is clamped. A parsed 5000000000 becomes the upper bound,
  // whereas narrowing it first would wrap it to 705032704.
  std::optional<std::int64_t> number =
      conversion::ParseDecimalOffset(conversion::AsciiFromFullWidthDigits(typed));
  if (!number) return 0;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(*number, conversion::kMinIdOffset, conversion::kMaxIdOffset));
}

void FormBehaviour::ChoosePluginFile(FormEdit edit, std::string_view title) {
  if (runInProgress_) return;
  // Both plug-in file dialogs start from the Envir folder, whatever the edit being filled holds.
  // Cancelling leaves that edit as it was.
  fs::path start = PathFromUtf8(view_.EditText(FormEdit::EnvirDir));
  if (auto chosen = dialogs_.ChooseFile(std::string(title), start)) {
    view_.SetEditText(edit, text::Utf8FromPath(*chosen));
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
  fs::path start = PathFromUtf8(view_.EditText(FormEdit::EnvirDir));
  if (auto chosen = dialogs_.ChooseFolder(std::string(kEnvirFolderCaption), start)) {
    view_.SetEditText(FormEdit::EnvirDir, text::Utf8FromPath(*chosen));
  }
}

void FormBehaviour::RzButtonStartClick() {
  // The run lets pending events run after each script, so a second click can arrive here.
  if (runInProgress_) return;
  // Set before the run can let events through, since the guards in the other handlers depend on
  // it.
  runInProgress_ = true;
  // A stop answer from an earlier run must not end this one.
  stopRequested_ = false;
  view_.SetRunning(true);

  conversion::RunInputs inputs;
  inputs.envirPath = PathFromUtf8(view_.EditText(FormEdit::EnvirDir));
  inputs.effectFile = PathFromUtf8(view_.EditText(FormEdit::DropEffectList));
  inputs.bindingFile = PathFromUtf8(view_.EditText(FormEdit::DropItemEffectList));
  inputs.pluginKind =
      view_.EspLayoutChosen() ? conversion::PluginKind::Esp : conversion::PluginKind::Other;
  inputs.idOffset = OffsetFromText(view_.OffsetText());
  // The field shows the value the run will use, so clamped or unreadable text does not stay on
  // view.
  view_.ShowOffset(inputs.idOffset);
  inputs.toolVersion = LARKSPAN_VERSION;
  inputs.programName = "Larkspan";

  conversion::RunResult result;
  try {
    // The results live in state_, a member, so they outlast the run; *this receives its callbacks.
    result = conversion::PerformConversionRun(inputs, state_, *this);
  } catch (const std::exception& failure) {
    // An exception becomes a failed result, so that the steps below still enable the controls and
    // clear runInProgress_.
    result.outcome = conversion::RunOutcome::Failed;
    result.error = failure.what();
  }
  // A refusal the user chose (No to a question about the earlier run) needs no message.
  if (result.outcome == conversion::RunOutcome::Failed ||
      result.refusal == conversion::RunRefusal::OtherSettings ||
      result.refusal == conversion::RunRefusal::Locked) {
    // runInProgress_ is still set while the box is open, so a start click arriving then is
    // ignored.
    dialogs_.ShowError(result.error);
  }

  view_.SetRunning(false);
  runInProgress_ = false;
  // Carries out a close that was put off. runInProgress_ is already false, so CloseRequested would
  // now answer true.
  if (closeRequested_) view_.CloseWindow();
}

void FormBehaviour::ListBoxTransformDblClick() {
  std::optional<std::size_t> selected = view_.SelectedListEntry();
  if (!selected || *selected >= manualFix_.size()) return;
  dialogs_.OpenDocument(manualFix_[*selected]);
}

void FormBehaviour::SpinEdit1Exit() {
  view_.ShowOffset(OffsetFromText(view_.OffsetText()));
}

bool FormBehaviour::CloseRequested() {
  // Closing during a run waits for its end, since the run uses the window's shared state;
  // the user may have the run stop after the file in hand.
  if (!runInProgress_) return true;
  if (closeRequested_) return false;
  // Set before the question is asked, so another close attempt while it is open returns false
  // without asking twice.
  closeRequested_ = true;
  // The answer decides only how soon the run ends: after No it goes on to its end, and the window
  // closes then all the same.
  stopRequested_ = dialogs_.AskYesNo(std::string(kStopQuestion), std::string(kStopCaption));
  return false;
}

bool FormBehaviour::AskYesNo(const std::string& text, const std::string& caption) {
  return dialogs_.AskYesNo(text, caption);
}

void FormBehaviour::ShowInformation(const std::string& text, const std::string& caption) {
  dialogs_.ShowInformation(text, caption);
}

void FormBehaviour::SetStatus(const std::string& text) {
  view_.SetStatus(text);
}

void FormBehaviour::SetProgress(int position, int maximum) {
  view_.SetProgress(position, maximum);
}

void FormBehaviour::ClearManualFixList() {
  // Paths and view rows are cleared together and appended together, so row n of the list is
  // manualFix_[n], which the double click relies on.
  manualFix_.clear();
  view_.ClearList();
}

void FormBehaviour::AddManualFixEntry(const fs::path& script) {
  manualFix_.push_back(script);
  view_.AddListEntry(text::DisplayFromPath(script));
}

void FormBehaviour::ProcessPendingEvents() {
  view_.ProcessPendingEvents();
}

void FormBehaviour::OpenDocument(const fs::path& document) {
  dialogs_.OpenDocument(document);
}

bool FormBehaviour::StopRequested() {
  return stopRequested_;
}

conversion::EarlierRunAnswer FormBehaviour::AnswerEarlierRun(conversion::EarlierRun earlier,
                                                             const std::string& question,
                                                             const std::string& caption) {
  if (!dialogs_.AskYesNoDefaultNo(question, caption)) return conversion::EarlierRunAnswer::Stop;
  // Yes means converting again after a run that had finished as Converted, and resuming for any
  // other earlier run.
  return earlier == conversion::EarlierRun::Converted ? conversion::EarlierRunAnswer::ConvertAgain
                                                      : conversion::EarlierRunAnswer::Resume;
}

}  // namespace larkspan::form
