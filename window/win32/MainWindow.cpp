#include "window/win32/MainWindow.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

#include "core/encoding/Wtf8.h"
#include "core/steps/OffsetText.h"
#include "window/form/FormLayout.h"

namespace larkspan::win32 {
namespace fs = std::filesystem;

namespace {

constexpr wchar_t kWindowClass[] = L"LarkspanMainForm";
constexpr int kFirstControlId = 100;
constexpr int kFirstBrowseButtonId = 200;
constexpr UINT_PTR kSpinEditSubclass = 1;
constexpr UINT_PTR kBrowseKeySubclass = 2;
constexpr UINT_PTR kListToolTipSubclass = 3;

// Texts of the window through the core's conversion, which keeps a lone surrogate of a
// typed or chosen name as WTF-8 does; the system's code page plays no part.
std::wstring Wide(std::string_view utf8) {
  return core::WideFromWtf8(utf8);
}

std::string Wtf8(std::wstring_view wide) {
  return core::Wtf8FromWide(wide);
}

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Lines of a label: the layout's "\n" as the "\r\n" that a static control breaks at.
std::wstring LabelText(std::string_view utf8) {
  std::wstring text;
  for (wchar_t c : Wide(utf8)) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

// The offset field takes ASCII digits, "+" and "-"; full-width ones, as an input method
// types them, become ASCII as they are typed.
LRESULT CALLBACK SpinEditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
  if (message == WM_CHAR) {
    auto c = static_cast<wchar_t>(wParam);
    if (c >= 0xFF10 && c <= 0xFF19) c = static_cast<wchar_t>(L'0' + (c - 0xFF10));
    if (c == 0xFF0B) c = L'+';
    if (c == 0xFF0D) c = L'-';
    bool taken = (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c < 0x20;
    if (!taken) {
      MessageBeep(MB_OK);
      return 0;
    }
    wParam = c;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

// F4 or Alt+Down on an edit with a browse button presses the button, when it is enabled.
LRESULT CALLBACK BrowseKeyProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR button) {
  const bool browseKey =
      (message == WM_KEYDOWN && wParam == VK_F4) || (message == WM_SYSKEYDOWN && wParam == VK_DOWN);
  auto buttonWindow = reinterpret_cast<HWND>(button);
  if (browseKey) {
    if (IsWindowEnabled(buttonWindow)) {
      SendMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(buttonWindow), BN_CLICKED),
                   reinterpret_cast<LPARAM>(buttonWindow));
    }
    return 0;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

// The list's tooltip follows the mouse from entry to entry: once the mouse is over another
// entry, the tip shown goes, and the next one asks for that entry's text.
LRESULT CALLBACK ListToolTipProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR data) {
  if (message == WM_MOUSEMOVE) {
    auto& tip = *reinterpret_cast<ListToolTip*>(data);
    const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
    const LRESULT entry = HIWORD(hit) != 0 ? -1 : LOWORD(hit);
    if (entry != tip.hoveredEntry) {
      tip.hoveredEntry = entry;
      SendMessageW(tip.toolTips, TTM_POP, 0, 0);
    }
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

int CALLBACK NoteFaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceExists(const std::wstring& face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, &NoteFaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The face for every control: one that holds the Chinese texts and exists here, since the
// table's Latin faces would be replaced by whatever the system picks, a script face too.
std::wstring ChooseFontFace() {
  for (std::string_view face : form::kCjkFontFamilies) {
    if (FaceExists(Wide(face))) return Wide(face);
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfMessageFont.lfFaceName;
}

// The shell's dialog for a file or a folder, starting in `startFolder` when it exists.
std::optional<fs::path> RunOpenDialog(HWND owner, const std::wstring& title,
                                      const fs::path& startFolder, bool pickFolder) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog)))) {
    return std::nullopt;
  }
  DWORD options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | (pickFolder ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST);
  dialog->SetOptions(options);
  dialog->SetTitle(title.c_str());
  std::wstring filterName = Wide(form::kPluginFileFilterName);
  std::wstring filterPattern = Wide(form::kPluginFileFilterPattern);
  COMDLG_FILTERSPEC filter{filterName.c_str(), filterPattern.c_str()};
  if (!pickFolder) dialog->SetFileTypes(1, &filter);
  IShellItem* start = nullptr;
  if (!startFolder.empty() &&
      SUCCEEDED(SHCreateItemFromParsingName(startFolder.c_str(), nullptr, IID_PPV_ARGS(&start)))) {
    dialog->SetFolder(start);
    start->Release();
  }
  std::optional<fs::path> chosen;
  IShellItem* result = nullptr;
  if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&result))) {
    PWSTR path = nullptr;
    if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      chosen = fs::path(path);
      CoTaskMemFree(path);
    }
    result->Release();
  }
  dialog->Release();
  return chosen;
}

}  // namespace

MainWindow::MainWindow() : behaviour_(*this, *this) {}

MainWindow::~MainWindow() {
  for (auto& [name, font] : fonts_) DeleteObject(font);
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
  fontFace_ = ChooseFontFace();
  CreateControls();
  PlaceControls();
  CreateToolTips();
  // Focus shows on every control from the start, not only once a key has been pressed.
  SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
               0);
  behaviour_.FormCreate();
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
  SetFocus(Control("EditDropEffectList"));
  return true;
}

int MainWindow::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
  return static_cast<int>(message.wParam);
}

void MainWindow::Dispatch(MSG& message) {
  if (window_ != nullptr && IsDialogMessageW(window_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

LRESULT CALLBACK MainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT handled = 0;
  if (self->Handle(message, wParam, lParam, handled)) return handled;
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
    case WM_DRAWITEM:
      DrawListEntry(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      result = TRUE;
      return true;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code != TTN_GETDISPINFOW) return false;
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      toolTipText_ = ToolTipText(reinterpret_cast<HWND>(header->idFrom));
      info->lpszText = toolTipText_.data();
      return true;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return true;
    default:
      return false;
  }
}

void MainWindow::CreateControls() {
  for (std::size_t index = 0; index < form::kControls.size(); ++index) {
    const form::ControlRow& row = form::kControls[index];
    auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index));
    const DWORD tabStop = row.tabOrder >= 0 ? WS_TABSTOP : 0;
    const DWORD child = WS_CHILD | WS_VISIBLE | tabStop;
    HWND control = nullptr;
    switch (row.kind) {
      case form::ControlKind::Label:
        control = CreateWindowExW(0, L"STATIC", LabelText(row.text).c_str(),
                                  WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                  window_, id, nullptr, nullptr);
        break;
      case form::ControlKind::ButtonEdit: {
        control =
            CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", Wide(row.text).c_str(),
                            child | ES_AUTOHSCROLL, 0, 0, 0, 0, window_, id, nullptr, nullptr);
        HWND button = CreateWindowExW(
            0, L"BUTTON", L"…", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstBrowseButtonId + index)), nullptr,
            nullptr);
        browseButtons_[row.name] = button;
        SetWindowSubclass(control, BrowseKeyProcedure, kBrowseKeySubclass,
                          reinterpret_cast<DWORD_PTR>(button));
        break;
      }
      case form::ControlKind::RadioButton:
        // The group starts at the first radio button in tab order (ESP) and ends where the
        // offset field starts the next one, so that arrow keys stay within the two.
        control = CreateWindowExW(
            0, L"BUTTON", Wide(row.text).c_str(),
            child | BS_AUTORADIOBUTTON | (row.name == "RzRadioButtonDropESPlugin" ? WS_GROUP : 0),
            0, 0, 0, 0, window_, id, nullptr, nullptr);
        break;
      case form::ControlKind::SpinEdit:
        control = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", child | WS_GROUP | ES_AUTOHSCROLL,
                                  0, 0, 0, 0, window_, id, nullptr, nullptr);
        SetWindowSubclass(control, SpinEditProcedure, kSpinEditSubclass, 0);
        spinButtons_ = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                       WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT |
                                           UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                       0, 0, 0, 0, window_, nullptr, nullptr, nullptr);
        SendMessageW(spinButtons_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
        SendMessageW(spinButtons_, UDM_SETRANGE32, core::kMinIdOffset, core::kMaxIdOffset);
        SendMessageW(spinButtons_, UDM_SETPOS32, 0, core::kDefaultIdOffset);
        break;
      case form::ControlKind::Button:
        control = CreateWindowExW(0, L"BUTTON", Wide(row.text).c_str(), child | BS_PUSHBUTTON, 0, 0,
                                  0, 0, window_, id, nullptr, nullptr);
        break;
      case form::ControlKind::ProgressBar:
        // A progress bar shows no focus, so it takes none.
        control = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                  window_, id, nullptr, nullptr);
        SendMessageW(control, PBM_SETRANGE32, 0, 100);
        break;
      case form::ControlKind::ListBox:
        control = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                  child | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                                      LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                  0, 0, 0, 0, window_, id, nullptr, nullptr);
        break;
      case form::ControlKind::StatusBar:
        control = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS,
                                  0, 0, 0, 0, window_, id, nullptr, nullptr);
        break;
    }
    controls_[row.name] = control;
  }
  SendMessageW(Control("RzRadioButtonDropPlugin"), BM_SETCHECK, BST_CHECKED, 0);
  UpdateRadioTabStops();

  // The tab order follows the order of the child windows: put the tab stops in theirs.
  std::vector<const form::ControlRow*> stops;
  for (const form::ControlRow& row : form::kControls) {
    if (row.tabOrder >= 0) stops.push_back(&row);
  }
  std::sort(stops.begin(), stops.end(),
            [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
  HWND previous = HWND_TOP;
  for (const form::ControlRow* row : stops) {
    HWND control = Control(row->name);
    SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = control;
  }
}

void MainWindow::PlaceControls() {
  for (const form::ControlRow& row : form::kControls) {
    HWND control = Control(row.name);
    HFONT& font = fonts_[row.name];
    // The old font goes only once the controls hold the new one.
    HFONT oldFont = font;
    font = CreateFontW(-Scaled(row.font.pixelHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, fontFace_.c_str());
    const int left = Scaled(row.place.left);
    const int top = Scaled(row.place.top);
    int width = Scaled(row.place.width);
    const int height = Scaled(row.place.height);
    if (auto button = browseButtons_.find(row.name); button != browseButtons_.end()) {
      const int buttonWidth = Scaled(form::kBrowseButtonWidth);
      width -= buttonWidth;
      MoveWindow(button->second, left + width, top, buttonWidth, height, TRUE);
      SendMessageW(button->second, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    MoveWindow(control, left, top, width, height, TRUE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (row.kind == form::ControlKind::SpinEdit) {
      SendMessageW(spinButtons_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
    }
    if (row.kind == form::ControlKind::StatusBar) {
      int edges[] = {Scaled(form::kStatusPanelWidths[0]),
                     Scaled(form::kStatusPanelWidths[0] + form::kStatusPanelWidths[1])};
      SendMessageW(control, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    }
    if (oldFont != nullptr) DeleteObject(oldFont);
  }
}

void MainWindow::UpdateRadioTabStops() {
  for (std::string_view name : {"RzRadioButtonDropPlugin", "RzRadioButtonDropESPlugin"}) {
    HWND radio = Control(name);
    LONG_PTR style = GetWindowLongPtrW(radio, GWL_STYLE);
    const bool checked = SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SetWindowLongPtrW(radio, GWL_STYLE, checked ? style | WS_TABSTOP : style & ~WS_TABSTOP);
  }
}

void MainWindow::CreateToolTips() {
  toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, nullptr, nullptr);
  SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, Scaled(form::kClientWidth));
  for (std::string_view name :
       {"EditEnvirDir", "EditDropItemEffectList", "EditDropEffectList", "ListBoxTransform"}) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(name));
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  listToolTip_.toolTips = toolTips_;
  SetWindowSubclass(Control("ListBoxTransform"), ListToolTipProcedure, kListToolTipSubclass,
                    reinterpret_cast<DWORD_PTR>(&listToolTip_));
}

std::wstring MainWindow::ToolTipText(HWND control) const {
  HWND list = Control("ListBoxTransform");
  if (control != list) return TextOf(control) + L"\n" + Wide(form::kBrowseKeyHint);
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(list, &cursor);
  LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(cursor.x, cursor.y));
  if (HIWORD(hit) != 0) return {};  // outside every entry
  auto entry = static_cast<WPARAM>(LOWORD(hit));
  std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, entry, 0)) + 1,
                    L'\0');
  text.resize(static_cast<std::size_t>(
      SendMessageW(list, LB_GETTEXT, entry, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

void MainWindow::DrawListEntry(const DRAWITEMSTRUCT& item) {
  if (item.itemID == static_cast<UINT>(-1)) {
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
    return;
  }
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(item.hDC, TRANSPARENT);
  std::wstring text(
      static_cast<std::size_t>(SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0)) + 1,
      L'\0');
  text.resize(static_cast<std::size_t>(
      SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()))));
  RECT textPlace = item.rcItem;
  textPlace.left += Scaled(2);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textPlace,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    DrawFocusRect(item.hDC, &item.rcItem);
  }
}

void MainWindow::OnEnter() {
  HWND focus = GetFocus();
  if (focus == Control("RzButtonStart")) behaviour_.RzButtonStartClick();
  if (focus == Control("ListBoxTransform")) behaviour_.ListBoxTransformDblClick();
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
  if (name == "RzButtonStart" && notification == BN_CLICKED) behaviour_.RzButtonStartClick();
  if (name == "SpinEdit1" && notification == EN_KILLFOCUS) behaviour_.SpinEdit1Exit();
  if (name == "ListBoxTransform" && notification == LBN_DBLCLK) {
    behaviour_.ListBoxTransformDblClick();
  }
  if (name.starts_with("RzRadioButton") && notification == BN_CLICKED) UpdateRadioTabStops();
}

HWND MainWindow::Control(std::string_view name) const {
  auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

int MainWindow::Scaled(int pixels) const {
  return MulDiv(pixels, static_cast<int>(dpi_), 96);
}

std::string MainWindow::EditText(form::FormEdit edit) const {
  switch (edit) {
    case form::FormEdit::EnvirDir:
      return Wtf8(TextOf(Control("EditEnvirDir")));
    case form::FormEdit::DropEffectList:
      return Wtf8(TextOf(Control("EditDropEffectList")));
    case form::FormEdit::DropItemEffectList:
      return Wtf8(TextOf(Control("EditDropItemEffectList")));
  }
  return {};
}

void MainWindow::SetEditText(form::FormEdit edit, const std::string& text) {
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

bool MainWindow::EspLayoutChosen() const {
  return SendMessageW(Control("RzRadioButtonDropESPlugin"), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string MainWindow::OffsetText() const {
  return Wtf8(TextOf(Control("SpinEdit1")));
}

void MainWindow::ShowOffset(std::int32_t offset) {
  SendMessageW(spinButtons_, UDM_SETPOS32, 0, offset);
  SetWindowTextW(Control("SpinEdit1"), std::to_wstring(offset).c_str());
}

void MainWindow::SetRunning(bool running) {
  EnableWindow(Control("RzButtonStart"), running ? FALSE : TRUE);
  for (auto& [name, button] : browseButtons_) EnableWindow(button, running ? FALSE : TRUE);
}

void MainWindow::SetStatus(const std::string& text) {
  const std::wstring wide = Wide(text);
  SendMessageW(Control("StatusBar1"), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  SendMessageW(Control("StatusBar1"), SB_SETTIPTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  UpdateWindow(Control("StatusBar1"));
}

void MainWindow::SetStatusDetail(const std::string& text) {
  SendMessageW(Control("StatusBar1"), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  UpdateWindow(Control("StatusBar1"));
}

void MainWindow::SetProgress(int position, int maximum) {
  HWND progress = Control("ProgressBar1");
  SendMessageW(progress, PBM_SETRANGE32, 0, maximum);
  SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MainWindow::TruncateList(std::size_t count) {
  HWND list = Control("ListBoxTransform");
  for (LRESULT entries = SendMessageW(list, LB_GETCOUNT, 0, 0);
       entries != LB_ERR && static_cast<std::size_t>(entries) > count; --entries) {
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(entries - 1), 0);
  }
}

void MainWindow::AddListEntry(const std::string& text) {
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
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that runs after
      return;
    }
    Dispatch(message);
  }
}

void MainWindow::CloseWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool MainWindow::AskYesNo(const std::string& text, const std::string& caption) {
  return MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
}

bool MainWindow::AskYesNoDefaultNo(const std::string& text, const std::string& caption) {
  return MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void MainWindow::ShowInformation(const std::string& text, const std::string& caption) {
  MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::ShowError(const std::string& text) {
  MessageBoxW(window_, Wide(text).c_str(), Wide(form::kCaption).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<fs::path> MainWindow::ChooseFile(const std::string& title,
                                               const fs::path& startFolder) {
  return RunOpenDialog(window_, Wide(title), startFolder, false);
}

std::optional<fs::path> MainWindow::ChooseFolder(const std::string& caption,
                                                 const fs::path& startFolder) {
  return RunOpenDialog(window_, Wide(caption), startFolder, true);
}

bool MainWindow::OpenDocument(const fs::path& path) {
  // ShellExecuteW returns a value above 32 when it succeeded.
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(window_, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

}  // namespace larkspan::win32
