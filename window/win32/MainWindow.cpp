#include "window/win32/MainWindow.h"

#include <commctrl.h>

#include <algorithm>

#include "core/encoding/Wtf8.h"
#include "window/form/FormLayout.h"
#include "window/win32/ControlIds.h"
#include "window/win32/WideText.h"

namespace larkspan::win32 {
namespace fs = std::filesystem;

namespace {

constexpr wchar_t kWindowClass[] = L"LarkspanMainForm";

}  // namespace

MainWindow::MainWindow(form::FormDialogs& dialogs, form::FormSettings& settings)
    : behaviour_(*this, dialogs, core::NativeFileCalls(), &settings) {}

MainWindow::~MainWindow() {
  for (auto& [name, font] : fonts_) DeleteObject(font);
  if (boldDiffFont_ != nullptr) DeleteObject(boldDiffFont_);
}

bool MainWindow::Create(HINSTANCE instance, int showCommand) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &MainWindow::WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) return false;

  // A tool window with a close button only, of fixed size, that still owns a taskbar button.
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
  window_ = CreateWindowExW(kExStyle, kWindowClass, Wide(form::kCaption).c_str(), kStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, form::kClientWidth, form::kClientHeight,
                            nullptr, nullptr, instance, this);
  if (window_ == nullptr) return false;
  dpi_ = GetDpiForWindow(window_);
  RECT frame{0, 0, Scaled(form::kClientWidth), Scaled(form::kClientHeight)};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi_);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CreateControls();
  PlaceControls();
  CreateToolTips();
  AddAboutToSystemMenu();
  // The window takes drops, its fields do not: the form decides what a drop fills in.
  DragAcceptFiles(window_, TRUE);
  // Focus shows on every control from the start, not only once a key has been pressed.
  SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
               0);
  behaviour_.FormCreate();
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
  SetFocus(Control("EditDropEffectList"));
  return true;
}

// GetMessageW returns 0 for WM_QUIT and -1 for an error, and either ends the loop. The exit code
// is the one given to PostQuitMessage.
int MainWindow::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
  return static_cast<int>(message.wParam);
}

void MainWindow::Dispatch(MSG& message) {
  // Gives the window a dialog's keyboard handling, such as Tab between controls and Enter as IDOK.
  // A message it has handled must not be dispatched a second time.
  if (window_ != nullptr && IsDialogMessageW(window_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// Ties the window handle to its object: WM_NCCREATE carries the pointer passed to CreateWindowExW,
// which is stored in the window and read back for later messages.
LRESULT CALLBACK MainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Set already here because Handle uses window_ and messages arrive before CreateWindowExW
    // returns.
    self->window_ = window;
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no object is stored
  // yet.
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT handled = 0;
  if (self->Handle(message, wParam, lParam, handled)) return handled;
  // This is the window's last message; the null handle keeps Dispatch and CloseWindow from using a
  // destroyed window.
  if (message == WM_NCDESTROY) self->window_ = nullptr;
  return DefWindowProcW(window, message, wParam, lParam);
}

bool MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return true;
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wParam);
      auto control = reinterpret_cast<HWND>(lParam);
      bool red = false;
      for (const form::ControlRow& row : form::kControls) {
        if (row.red && Control(row.name) == control) red = true;
      }
      SetTextColor(dc, red ? RGB(255, 0, 0) : GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      return true;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      PlaceControls();
      return true;
    }
    case WM_CLOSE:
      if (behaviour_.CloseRequested()) DestroyWindow(window_);
      return true;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      item->itemHeight = static_cast<UINT>(Scaled(form::kWindowFont.pixelHeight + 4));
      result = TRUE;
      return true;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.hwndItem == Control("MemoDiff")) {
        DrawDiffRow(item);
      } else {
        DrawListEntry(item);
      }
      result = TRUE;
      return true;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code != TTN_GETDISPINFOW) return false;
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      toolTipText_ = ToolTipText(reinterpret_cast<HWND>(header->idFrom));
      info->lpszText = toolTipText_.data();
      return true;
    }
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return true;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != kAboutCommand) return false;
      behaviour_.AboutClick();
      return true;
    case WM_DESTROY:
      PostQuitMessage(0);
      return true;
    default:
      return false;
  }
}

void MainWindow::OnDropFiles(HDROP drop) {
  std::vector<fs::path> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.emplace_back(path);
  }
  POINT at{};
  DragQueryPoint(drop, &at);
  DragFinish(drop);
  const int dpi = static_cast<int>(dpi_);
  behaviour_.FilesDropped(paths, MulDiv(at.x, 96, dpi), MulDiv(at.y, 96, dpi));
}

void MainWindow::AddAboutToSystemMenu() {
  HMENU menu = GetSystemMenu(window_, FALSE);
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kAboutCommand, Wide(form::FormBehaviour::AboutEntry()).c_str());
}

void MainWindow::OnEnter() {
  HWND focus = GetFocus();
  for (const form::ControlRow& row : form::kControls) {
    if (row.kind == form::ControlKind::Button && focus == Control(row.name)) PressButton(row.name);
  }
  if (focus == Control("ListBoxTransform")) behaviour_.ListBoxTransformDblClick();
}

void MainWindow::PressButton(std::string_view name) {
  if (name == "RzButtonStart") behaviour_.RzButtonStartClick();
  if (name == "RzButtonPreview") behaviour_.RzButtonPreviewClick();
  if (name == "RzButtonRestore") behaviour_.RzButtonRestoreClick();
  if (name == "RzButtonBackupFolder") behaviour_.RzButtonBackupFolderClick();
  if (name == "RzButtonOpenLog") behaviour_.RzButtonOpenLogClick();
  if (name == "RzButtonOpenFolder") behaviour_.RzButtonOpenFolderClick();
}

void MainWindow::OnCommand(int id, int notification) {
  if (id == IDOK) {
    OnEnter();
    return;
  }
  if (id >= kFirstBrowseButtonId) {
    std::string_view edit =
        form::kControls[static_cast<std::size_t>(id - kFirstBrowseButtonId)].name;
    if (edit == "EditDropEffectList") behaviour_.EditDropEffectListButtonClick();
    if (edit == "EditDropItemEffectList") behaviour_.EditDropItemEffectListButtonClick();
    if (edit == "EditEnvirDir") behaviour_.EditEnvirDirButtonClick();
    return;
  }
  if (id < kFirstControlId) return;
  std::string_view name = form::kControls[static_cast<std::size_t>(id - kFirstControlId)].name;
  if (name.starts_with("RzButton") && notification == BN_CLICKED) PressButton(name);
  if (name == "SpinEdit1" && notification == EN_KILLFOCUS) behaviour_.SpinEdit1Exit();
  if (name == "ListBoxTransform" && notification == LBN_DBLCLK) {
    behaviour_.ListBoxTransformDblClick();
  }
  if (name.starts_with("RzRadioButton") && notification == BN_CLICKED) UpdateRadioTabStops();
  if (name == "ListBoxPreview" && notification == LBN_SELCHANGE) behaviour_.ListBoxPreviewClick();
}

HWND MainWindow::Control(std::string_view name) const {
  auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

// 96 DPI is the layout's own scale. MulDiv rounds to the nearest pixel, so 15 at 120 DPI gives
// 18.75 and thus 19.
int MainWindow::Scaled(int pixels) const {
  return MulDiv(pixels, static_cast<int>(dpi_), 96);
}

core::ExactPathText MainWindow::EditText(form::FormEdit edit) const {
  switch (edit) {
    case form::FormEdit::EnvirDir:
      return ExactPathOf(TextOf(Control("EditEnvirDir")));
    case form::FormEdit::DropEffectList:
      return ExactPathOf(TextOf(Control("EditDropEffectList")));
    case form::FormEdit::DropItemEffectList:
      return ExactPathOf(TextOf(Control("EditDropItemEffectList")));
  }
  return {};
}

void MainWindow::SetEditText(form::FormEdit edit, const core::ExactPathText& text) {
  std::string_view name = edit == form::FormEdit::EnvirDir         ? "EditEnvirDir"
                          : edit == form::FormEdit::DropEffectList ? "EditDropEffectList"
                                                                   : "EditDropItemEffectList";
  HWND control = Control(name);
  SetWindowTextW(control, Wide(text).c_str());
  // The end of a long path shows: its file or folder name.
  const int length = GetWindowTextLengthW(control);
  SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(control, EM_SCROLLCARET, 0, 0);
}

void MainWindow::SetEspLayoutChosen(bool esp) {
  SendMessageW(Control("RzRadioButtonDropESPlugin"), BM_SETCHECK, esp ? BST_CHECKED : BST_UNCHECKED,
               0);
  SendMessageW(Control("RzRadioButtonDropPlugin"), BM_SETCHECK, esp ? BST_UNCHECKED : BST_CHECKED,
               0);
  UpdateRadioTabStops();
}

void MainWindow::ShowVersion(core::Utf8View text) {
  version_ = Wide(text);
}

bool MainWindow::EspLayoutChosen() const {
  return SendMessageW(Control("RzRadioButtonDropESPlugin"), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

core::Utf8String MainWindow::OffsetText() const {
  return core::Utf8FromWide(TextOf(Control("SpinEdit1")));
}

void MainWindow::ShowOffset(std::int32_t offset) {
  SendMessageW(spinButtons_, UDM_SETPOS32, 0, offset);
  // Written last, so the field ends up with these plain digits whatever the up-down control put
  // there.
  SetWindowTextW(Control("SpinEdit1"), std::to_wstring(offset).c_str());
}

void MainWindow::SetRunning(bool running) {
  for (std::string_view name :
       {"RzButtonStart", "RzButtonPreview", "RzButtonRestore", "RzButtonBackupFolder"}) {
    EnableWindow(Control(name), running ? FALSE : TRUE);
  }
  for (auto& [name, button] : browseButtons_) EnableWindow(button, running ? FALSE : TRUE);
}

void MainWindow::SetStatus(core::Utf8View text) {
  const std::wstring wide = Wide(text);
  SendMessageW(Control("StatusBar1"), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  SendMessageW(Control("StatusBar1"), SB_SETTIPTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  UpdateWindow(Control("StatusBar1"));
}

void MainWindow::SetStatusDetail(core::Utf8View text) {
  SendMessageW(Control("StatusBar1"), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  UpdateWindow(Control("StatusBar1"));
}

void MainWindow::SetListHeading(core::Utf8View text) {
  SetWindowTextW(Control("RzLabel3"), LabelText(text.bytes()).c_str());
}

void MainWindow::ShowSummary(core::Utf8View text) {
  SetWindowTextW(Control("RzLabelSummary"), LabelText(text.bytes()).c_str());
}

void MainWindow::SetProgress(int position, int maximum) {
  HWND progress = Control("ProgressBar1");
  // The range goes first because the bar cuts a position to its current range: at 0 to 100,
  // position 150 of 300 would become 100.
  SendMessageW(progress, PBM_SETRANGE32, 0, maximum);
  SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// Deletes from the end so that the kept entries hold their indexes; five entries cut to 3 lose
// index 4, then 3. LB_ERR is tested before the cast, since -1 would become a huge count.
void MainWindow::TruncateList(std::size_t count) {
  HWND list = Control("ListBoxTransform");
  for (LRESULT entries = SendMessageW(list, LB_GETCOUNT, 0, 0);
       entries != LB_ERR && static_cast<std::size_t>(entries) > count; --entries) {
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(entries - 1), 0);
  }
}

void MainWindow::AddListEntry(core::Utf8View text) {
  SendMessageW(Control("ListBoxTransform"), LB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

std::optional<std::size_t> MainWindow::SelectedListEntry() const {
  LRESULT selected = SendMessageW(Control("ListBoxTransform"), LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return std::nullopt;
  return static_cast<std::size_t>(selected);
}

void MainWindow::ProcessPendingEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PM_REMOVE has taken WM_QUIT off the queue, so it is posted again for Run to end. Looping on
    // would only fetch it once more, without end.
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that runs after
      return;
    }
    Dispatch(message);
  }
}

// Destroys the window directly, without the CloseRequested question that WM_CLOSE asks.
void MainWindow::CloseWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool MainWindow::BackupChosen() const {
  return SendMessageW(Control("CheckBoxBackup"), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::ShowBackupPlace(core::Utf8View text) {
  SetWindowTextW(Control("RzLabelBackupFolder"), LabelText(text.bytes()).c_str());
}

void MainWindow::SetStatusLog(core::Utf8View text) {
  const std::wstring wide = Wide(text);
  SendMessageW(Control("StatusBar1"), SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(wide.c_str()));
  SendMessageW(Control("StatusBar1"), SB_SETTIPTEXTW, 2, reinterpret_cast<LPARAM>(wide.c_str()));
}

void MainWindow::SetActionAvailable(form::FormAction action, bool available) {
  EnableWindow(
      Control(action == form::FormAction::OpenLog ? "RzButtonOpenLog" : "RzButtonOpenFolder"),
      available ? TRUE : FALSE);
}

void MainWindow::ShowPreviewSummary(core::Utf8View text) {
  SetWindowTextW(Control("RzLabelPreview"), LabelText(text.bytes()).c_str());
}

void MainWindow::SetPreviewEntries(const std::vector<core::Utf8String>& entries) {
  HWND list = Control("ListBoxPreview");
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const core::Utf8String& entry : entries) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry).c_str()));
  }
}

std::optional<std::size_t> MainWindow::SelectedPreviewEntry() const {
  LRESULT selected = SendMessageW(Control("ListBoxPreview"), LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return std::nullopt;
  return static_cast<std::size_t>(selected);
}

void MainWindow::SelectPreviewEntry(std::size_t index) {
  SendMessageW(Control("ListBoxPreview"), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainWindow::ShowDiff(const std::vector<core::DiffRow>& rows) {
  HWND pane = Control("MemoDiff");
  SendMessageW(pane, WM_SETREDRAW, FALSE, 0);
  SendMessageW(pane, LB_RESETCONTENT, 0, 0);
  HDC dc = GetDC(pane);
  HGDIOBJ oldFont = SelectObject(dc, boldDiffFont_);
  int widest = 0;
  for (const core::DiffRow& row : rows) {
    const std::wstring text = Wide(row.text);
    const LRESULT at = SendMessageW(pane, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(pane, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(row.kind));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, oldFont);
  ReleaseDC(pane, dc);
  SendMessageW(pane, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + Scaled(8)), 0);
  SendMessageW(pane, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(pane, nullptr, TRUE);
}

}  // namespace larkspan::win32
