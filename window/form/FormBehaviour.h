// What the main window does, free of any toolkit: its handlers, the run's host operations,
// and the shared state it owns. A view shows and forwards; this decides.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/files/FileCalls.h"
#include "core/outputs/FrontEnd.h"
#include "core/outputs/RunResults.h"
#include "core/run/ConversionRun.h"
#include "core/steps/OffsetText.h"
#include "window/form/FormSettings.h"
#include "window/form/FormView.h"

namespace larkspan::form {

// The time the progress of a run is measured by.
using FormClock = std::function<std::chrono::steady_clock::time_point()>;

class FormBehaviour : private core::FrontEnd, private core::FileChangeObserver {
 public:
  // Every file access of the window (the log folder, the runs) goes through `files`. The
  // inputs are kept between starts in `settings`; without it nothing is kept. The progress's
  // time left is measured by `clock`.
  FormBehaviour(
      FormView& view, FormDialogs& dialogs, core::FileCalls& files,
      FormSettings* settings = nullptr,
      FormClock clock = [] { return std::chrono::steady_clock::now(); });

  // The window was created: idle status and the log folder (the user's own, named with the
  // reason, when the working directory's cannot be made), and the inputs kept from the last
  // start, shown as they were stored.
  void FormCreate();
  void EditDropEffectListButtonClick();
  void EditDropItemEffectListButtonClick();
  void EditEnvirDirButtonClick();
  // Performs a conversion run with the window's inputs; a click during a run does nothing.
  void RzButtonStartClick();
  // Opens the selected entry of the manual-fix list by its real path.
  void ListBoxTransformDblClick();
  // 预览: a run that writes nothing under the Envir directory. The pane lists each file it
  // would change, with the counts, and shows the first one's diff.
  void RzButtonPreviewClick();
  // The preview pane's selection changed: its diff is shown.
  void ListBoxPreviewClick();
  // 还原: puts back the originals that the backup of the latest run on the Envir directory
  // holds, asking before a forced restore when files changed since the run. Closing the
  // window meanwhile asks, as during a run, whether to stop after the file in hand.
  void RzButtonRestoreClick();
  // Where backups go: each run's backup becomes a new folder in the folder chosen.
  void RzButtonBackupFolderClick();
  void RzButtonOpenLogClick();
  void RzButtonOpenFolderClick();
  // The offset field lost the focus: it shows the offset its text gives, within bounds, or,
  // for text that is no number, the offset it showed before, which a run then uses.
  void SpinEdit1Exit();
  // The user asks to close the window. Returns whether it may close now; during a run it
  // asks whether to stop after the file in hand, and closes the window when the run ends.
  bool CloseRequested();
  // Paths dropped onto the window at the point (x, y), in pixels of the layout table.
  void FilesDropped(const std::vector<std::filesystem::path>& paths, int x, int y);
  // "关于": the version and the licence.
  void AboutClick();
  // The text of the control that shows them.
  static core::Utf8String AboutEntry();

  bool runInProgress() const { return runInProgress_; }
  const core::RunResults& state() const { return state_; }

  // The offset as the field's text gives it: a whole decimal number, full-width digits
  // taken as ASCII ones, clamped to its bounds; none for text that is no number (empty too).
  static std::optional<std::int32_t> OffsetInField(core::Utf8View typed);

  // Where a dialog for the typed path starts: the nearest folder of it, or above it, that
  // exists; empty when none does, so that the dialog makes its own choice.
  static std::filesystem::path NearestExistingFolder(core::FileCalls& files,
                                                     const std::filesystem::path& typed);

 private:
  void ChoosePluginFile(FormEdit edit, core::Utf8View title);
  // Where a browse of the field starts: the folder it was last answered in (for the binding
  // file, the effect file's when it has none), else the Envir field's nearest folder.
  std::filesystem::path BrowseStart(FormEdit edit) const;
  void RestoreInputs();
  // Kept when a run starts and when the window closes.
  void SaveInputs();
  // The offset a run started now uses, shown in the field; none when the field's text is no
  // number (told) or the user does not want a run with offset 0.
  std::optional<std::int32_t> OffsetForRun();
  // What the window's backup option asks of a run.
  core::BackupRequest BackupRequestFor() const;
  // Performs the run: a preview, or a conversion that keeps the backup the window asks for.
  core::RunResult Perform(core::RunInputs& inputs);
  // The log and backup of the run in the status bar, the buttons they make available, and a
  // preview's pane.
  void ShowRunPlaces(const core::RunResult& result);
  void ShowPreview();
  // The restore under way has ended: the window takes clicks again.
  void EndRestore();
  // The status and the boxes that tell the run's outcome.
  void ShowOutcome(const core::RunResult& result);

  bool AskYesNo(core::Utf8View text, core::Utf8View caption) override;
  void ShowInformation(core::Utf8View text, core::Utf8View caption) override;
  void SetStatus(core::Utf8View text) override;
  void SetProgress(int position, int maximum) override;
  void ClearManualFixList() override;
  void AddManualFixEntry(const std::filesystem::path& script) override;
  void ProcessPendingEvents() override;
  void OpenDocument(const std::filesystem::path& document) override;
  bool StopRequested() override;
  core::EarlierRunAnswer AnswerEarlierRun(core::EarlierRun earlier, core::Utf8View question,
                                          core::Utf8View caption) override;
  bool AnswerRunQuestion(core::RunQuestion question, const core::Message& text) override;
  void OnFileChanged(const core::FileChange& change) override;
  // Only a preview shows what changes; a run's changes are its log's.
  bool WantsContents() const override { return previewing_; }
  void ScriptsListed(std::size_t files) override;
  void ScriptReached(std::size_t number, std::size_t total,
                     const std::filesystem::path& script) override;
  // The list's heading with the count of the scripts it holds.
  void ShowListCount(std::size_t count);
  // The summary of the run that ended, or none for a preview or a run that never began.
  void ShowSummary(const core::RunResult& result);

  // A file a preview would change, kept until the next preview.
  struct PreviewedFile {
    std::filesystem::path relative;
    bool created;
    std::string before;
    std::string after;
    core::Utf8String line;  // its entry in the pane
  };

  FormView& view_;
  FormDialogs& dialogs_;
  core::FileCalls& files_;
  core::RunResults state_;
  // The real paths of the manual-fix entries, in list order: a name that is no UTF-8 is
  // shown decoded, and opened by these.
  std::vector<std::filesystem::path> manualFix_;
  // What the view's list shows. A run's list replaces it entry by entry from the first that
  // differs, so that the list does not blink empty when a run finds the same scripts again.
  std::vector<std::filesystem::path> shownManualFix_;
  // What the offset field showed last as a number: what it falls back to.
  std::int32_t offset_ = core::kDefaultIdOffset;
  std::vector<PreviewedFile> previewed_;
  // The folder the backups go in, when the operator chose one; beside the Envir directory
  // otherwise.
  std::optional<std::filesystem::path> backupPlace_;
  std::optional<std::filesystem::path> lastLog_;
  FormClock clock_;
  // When the script step came to its first script, and when the status last showed a script.
  std::chrono::steady_clock::time_point scriptsBegun_;
  std::chrono::steady_clock::time_point scriptShown_;
  bool previewing_ = false;
  bool runInProgress_ = false;
  bool closeRequested_ = false;
  FormSettings* settings_;
  // The folder each field's browse was last answered in.
  std::map<FormEdit, std::filesystem::path> browseFolders_;
  bool stopRequested_ = false;
};

}  // namespace larkspan::form
