// What the form's behaviour needs of a view (the Qt window, the Win32 window, a test's fake):
// its fields, its list, its progress, and its dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/outputs/UnifiedDiff.h"

namespace larkspan::form {

enum class FormEdit { EnvirDir, DropEffectList, DropItemEffectList };

// Buttons that do something only once a run has given them a log or a folder.
enum class FormAction { OpenLog, OpenFolder };

class FormView {
 public:
  virtual ~FormView() = default;

  // A path field's text as core::ExactTextFromPath spells a path: on Windows WTF-8, so that
  // a name with a lone surrogate is kept.
  virtual core::ExactPathText EditText(FormEdit edit) const = 0;
  virtual void SetEditText(FormEdit edit, const core::ExactPathText& text) = 0;
  virtual bool EspLayoutChosen() const = 0;
  // The offset field's text as typed, and the value it is to show once read.
  virtual core::Utf8String OffsetText() const = 0;
  virtual void ShowOffset(std::int32_t offset) = 0;
  // While a run goes on, the controls that would start another one are inert.
  virtual void SetRunning(bool running) = 0;
  // Panel 0 of the status bar; its whole text also in a tooltip, since the panel may be
  // narrower than the text.
  virtual void SetStatus(core::Utf8View text) = 0;
  // Panel 1 of the status bar: the offset in use while a run goes on, empty otherwise.
  virtual void SetStatusDetail(core::Utf8View text) = 0;
  virtual void SetProgress(int position, int maximum) = 0;
  // Keeps the first `count` entries of the list and removes the rest.
  virtual void TruncateList(std::size_t count) = 0;
  virtual void AddListEntry(core::Utf8View text) = 0;
  // The selected entry's index; nothing when no entry is selected.
  virtual std::optional<std::size_t> SelectedListEntry() const = 0;
  virtual void ProcessPendingEvents() = 0;
  virtual void CloseWindow() = 0;

  // Whether "转换前自动备份" is checked, and the text beside it that says where backups go.
  virtual bool BackupChosen() const = 0;
  virtual void ShowBackupPlace(core::Utf8View text) = 0;
  // Panel 2 of the status bar: the latest run's log and backup; its whole text also in a
  // tooltip.
  virtual void SetStatusLog(core::Utf8View text) = 0;
  virtual void SetActionAvailable(FormAction action, bool available) = 0;
  // The preview pane: the summary beside the preview button, one entry per file the preview
  // would change, and the diff of the entry selected.
  virtual void ShowPreviewSummary(core::Utf8View text) = 0;
  virtual void SetPreviewEntries(const std::vector<core::Utf8String>& entries) = 0;
  virtual std::optional<std::size_t> SelectedPreviewEntry() const = 0;
  virtual void SelectPreviewEntry(std::size_t index) = 0;
  virtual void ShowDiff(const std::vector<core::DiffRow>& rows) = 0;

  virtual void SetEspLayoutChosen(bool esp) = 0;
  // Whether a path field can hold the path exactly (a Qt field holds UTF-8 names only).
  virtual bool HoldsPath(const core::ExactPathText&) const { return true; }
  // The product's version and licence, in the status bar's tooltip.
  virtual void ShowVersion(core::Utf8View text) = 0;
  // The heading of the manual-fix list, with its count once a run has filled it.
  virtual void SetListHeading(core::Utf8View text) = 0;
  // What the latest run did, kept until the next run; empty clears it. Its whole text also in
  // a tooltip.
  virtual void ShowSummary(core::Utf8View text) = 0;
};

class FormDialogs {
 public:
  virtual ~FormDialogs() = default;

  // A question with Yes and No; Yes is the default button.
  virtual bool AskYesNo(core::Utf8View text, core::Utf8View caption) = 0;
  // A question with Yes and No where No is the default button, for a choice that can do harm.
  // A seam that does not tell defaults apart answers it as any question.
  virtual bool AskYesNoDefaultNo(core::Utf8View text, core::Utf8View caption) {
    return AskYesNo(text, caption);
  }
  virtual void ShowInformation(core::Utf8View text, core::Utf8View caption) = 0;
  virtual void ShowError(core::Utf8View text) = 0;
  // A file to open, starting in `startFolder` (an existing folder, or empty for the dialog's
  // own choice): its full path, or nothing when cancelled.
  virtual std::optional<std::filesystem::path> ChooseFile(
      core::Utf8View title, const std::filesystem::path& startFolder) = 0;
  virtual std::optional<std::filesystem::path> ChooseFolder(
      core::Utf8View caption, const std::filesystem::path& startFolder) = 0;
  // Opens the file with the system's program for its kind, or a folder in the system's file
  // manager; false when the system could not.
  virtual bool OpenDocument(const std::filesystem::path& path) = 0;
};

}  // namespace larkspan::form
