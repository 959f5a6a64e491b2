// The program's one window on Windows, built on the Win32 API: its controls come from the
// form's layout table, and each event goes to the form's behaviour, which decides.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "window/form/FormBehaviour.h"
#include "window/form/FormView.h"

namespace larkspan::win32 {

// The tooltip of the list and the entry under the mouse that its text names.
struct ListToolTip {
  HWND toolTips = nullptr;
  LRESULT hoveredEntry = -1;
};

class MainWindow : private form::FormView {
 public:
  // `dialogs` answers the behaviour's questions and `settings` keeps the inputs between
  // starts; both outlive the window.
  MainWindow(form::FormDialogs& dialogs, form::FormSettings& settings);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates and shows the window; false when the system refuses.
  bool Create(HINSTANCE instance, int showCommand);
  // Runs the message loop until the window is gone; the program's exit status.
  int Run();

  HWND handle() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Handles a message of the window; false leaves it to the system's default handling.
  bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void CreateControls();
  void PlaceControls();
  void OnCommand(int id, int notification);
  HWND Control(std::string_view name) const;
  int Scaled(int pixels) const;
  // Lets the window handle one message, as a dialog does (Tab moves the focus).
  void Dispatch(MSG& message);
  // Only the checked radio button is a tab stop: Tab reaches it, the arrow keys the other.
  void UpdateRadioTabStops();
  void CreateToolTips();
  // The whole text of an edit or of the list entry under the mouse, for its tooltip.
  std::wstring ToolTipText(HWND control) const;
  // A list entry with the middle of a long path left out, so that its end shows.
  void DrawListEntry(const DRAWITEMSTRUCT& item);
  // A line of the diff pane, marked as its kind is in the layout's looks.
  void DrawDiffRow(const DRAWITEMSTRUCT& item);
  // Enter: presses the focused button, or opens the focused list's entry.
  void OnEnter();
  // The behaviour's handler of the button of that name, when it has one.
  void PressButton(std::string_view name);
  // Folders and files dropped from the shell, with the point they were dropped at.
  void OnDropFiles(HDROP drop);
  // "关于" at the end of the window's system menu.
  void AddAboutToSystemMenu();

  // form::FormView
  core::ExactPathText EditText(form::FormEdit edit) const override;
  void SetEditText(form::FormEdit edit, const core::ExactPathText& text) override;
  bool EspLayoutChosen() const override;
  core::Utf8String OffsetText() const override;
  void ShowOffset(std::int32_t offset) override;
  void SetRunning(bool running) override;
  void SetStatus(core::Utf8View text) override;
  void SetStatusDetail(core::Utf8View text) override;
  void SetProgress(int position, int maximum) override;
  void TruncateList(std::size_t count) override;
  void AddListEntry(core::Utf8View text) override;
  std::optional<std::size_t> SelectedListEntry() const override;
  void ProcessPendingEvents() override;
  void CloseWindow() override;
  bool BackupChosen() const override;
  void ShowBackupPlace(core::Utf8View text) override;
  void SetStatusLog(core::Utf8View text) override;
  void SetActionAvailable(form::FormAction action, bool available) override;
  void ShowPreviewSummary(core::Utf8View text) override;
  void SetPreviewEntries(const std::vector<core::Utf8String>& entries) override;
  std::optional<std::size_t> SelectedPreviewEntry() const override;
  void SelectPreviewEntry(std::size_t index) override;
  void ShowDiff(const std::vector<core::DiffRow>& rows) override;
  void SetEspLayoutChosen(bool esp) override;
  void ShowVersion(core::Utf8View text) override;
  void SetListHeading(core::Utf8View text) override;
  void ShowSummary(core::Utf8View text) override;

  HWND window_ = nullptr;
  UINT dpi_ = 96;
  std::map<std::string_view, HWND> controls_;
  std::map<std::string_view, HWND> browseButtons_;  // by the name of their edit
  std::map<std::string_view, HFONT> fonts_;         // by the name of their control
  HFONT boldDiffFont_ = nullptr;                    // the diff pane's headers
  HWND spinButtons_ = nullptr;
  HWND toolTips_ = nullptr;
  ListToolTip listToolTip_;
  std::wstring toolTipText_;
  std::wstring fontFace_;
  std::wstring version_;  // the status bar's tooltip
  form::FormBehaviour behaviour_;
};

}  // namespace larkspan::win32
