// The window's controls: made from the layout table, placed at the window's DPI, with their
// tooltips, keys and drawing.
#include "window/win32/MainWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "core/steps/OffsetText.h"
#include "window/form/FormLayout.h"
#include "window/win32/ControlIds.h"
#include "window/win32/WideText.h"

namespace larkspan::win32 {

namespace {

// The offset field takes ASCII digits, "+" and "-"; full-width ones, as an input method
// types them, become ASCII as they are typed.
LRESULT CALLBACK SpinEditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
  // Full-width digits are consecutive, so U+FF15 less U+FF10 is 5 and becomes "5". The converted
  // character goes on to the edit through wParam.
  if (message == WM_CHAR) {
    auto c = static_cast<wchar_t>(wParam);
    if (c >= 0xFF10 && c <= 0xFF19) c = static_cast<wchar_t>(L'0' + (c - 0xFF10));
    if (c == 0xFF0B) c = L'+';
    if (c == 0xFF0D) c = L'-';
    // Codes below 0x20 are control characters such as Backspace and Ctrl+V, which also arrive as
    // WM_CHAR; refusing them would take those keys away.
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
  // Alt turns a key press into WM_SYSKEYDOWN, so plain Down still reaches the edit, and Alt+F4
  // does not match and keeps its usual meaning.
  const bool browseKey =
      (message == WM_KEYDOWN && wParam == VK_F4) || (message == WM_SYSKEYDOWN && wParam == VK_DOWN);
  auto buttonWindow = reinterpret_cast<HWND>(button);
  if (browseKey) {
    if (IsWindowEnabled(buttonWindow)) {
      // This has the form of a real click's message, with the button's identifier in the low word
      // and its handle in lParam, so the parent needs no separate case for the key.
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
    // The mouse message's lParam already holds client coordinates packed as LB_ITEMFROMPOINT
    // expects them. A nonzero high word in the answer means a point outside the list, kept as -1.
    const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
    const LRESULT entry = HIWORD(hit) != 0 ? -1 : LOWORD(hit);
    // Moving within entry 3 leaves its tip alone; going from 3 to 4 hides it.
    if (entry != tip.hoveredEntry) {
      tip.hoveredEntry = entry;
      SendMessageW(tip.toolTips, TTM_POP, 0, 0);
    }
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

// The text of a list box's entry.
std::wstring EntryText(HWND list, WPARAM entry) {
  std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, entry, 0)) + 1,
                    L'\0');
  text.resize(static_cast<std::size_t>(
      SendMessageW(list, LB_GETTEXT, entry, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

// `found` carries the address of the caller's bool. One match is enough, so returning 0 ends the
// enumeration.
int CALLBACK NoteFaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// When no font has this name the callback never runs and `found` stays false. The zeroed structure
// supplies the terminating null, which copy() does not write, and DEFAULT_CHARSET keeps the search
// from being limited to one character set.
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
  // The table's order is the order of preference: the first installed family wins. If none is
  // installed, the face of the system's message boxes serves.
  for (std::string_view face : form::kCjkFontFamilies) {
    if (FaceExists(Wide(face))) return Wide(face);
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfMessageFont.lfFaceName;
}

}  // namespace

void MainWindow::CreateControls() {
  fontFace_ = ChooseFontFace();
  for (std::size_t index = 0; index < form::kControls.size(); ++index) {
    const form::ControlRow& row = form::kControls[index];
    auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index));
    const DWORD tabStop = row.tabOrder >= 0 ? WS_TABSTOP : 0;
    const DWORD child = WS_CHILD | WS_VISIBLE | tabStop;
    HWND control = nullptr;
    switch (row.kind) {
      case form::ControlKind::Label: {
        // The summary ends in "…" where it is cut, and takes the mouse for its tooltip.
        const DWORD summary = row.name == "RzLabelSummary" ? SS_ENDELLIPSIS | SS_NOTIFY : 0;
        control = CreateWindowExW(0, L"STATIC", LabelText(row.text).c_str(),
                                  WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | summary, 0, 0, 0,
                                  0, window_, id, nullptr, nullptr);
        break;
      }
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
      case form::ControlKind::CheckBox:
        control = CreateWindowExW(0, L"BUTTON", Wide(row.text).c_str(), child | BS_AUTOCHECKBOX, 0,
                                  0, 0, 0, window_, id, nullptr, nullptr);
        SendMessageW(control, BM_SETCHECK,
                     form::kBackupCheckedAtStart ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case form::ControlKind::DiffView:
        // Read-only lines that scroll both ways; each keeps its kind as its item data.
        control = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                  child | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT |
                                      LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOSEL,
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
                     Scaled(form::kStatusPanelWidths[0] + form::kStatusPanelWidths[1]), -1};
      SendMessageW(control, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    }
    if (row.kind == form::ControlKind::DiffView) {
      if (boldDiffFont_ != nullptr) DeleteObject(boldDiffFont_);
      boldDiffFont_ = CreateFontW(-Scaled(row.font.pixelHeight), 0, 0, 0, FW_BOLD, FALSE, FALSE,
                                  FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, fontFace_.c_str());
    }
    if (oldFont != nullptr) DeleteObject(oldFont);
  }
}

// Reads the check from the buttons themselves, so it has to run again after the choice changes.
// The other style bits stay as they are.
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
  for (std::string_view name : {"EditEnvirDir", "EditDropItemEffectList", "EditDropEffectList",
                                "ListBoxTransform", "StatusBar1", "RzLabelSummary"}) {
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
  if (control == Control("StatusBar1")) return version_;
  if (control == Control("RzLabelSummary")) return TextOf(control);
  if (control != list) return TextOf(control) + L"\n" + Wide(form::kBrowseKeyHint);
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(list, &cursor);
  LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(cursor.x, cursor.y));
  if (HIWORD(hit) != 0) return {};  // outside every entry
  auto entry = static_cast<WPARAM>(LOWORD(hit));
  return EntryText(list, entry);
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
  const std::wstring text = EntryText(item.hwndItem, item.itemID);
  RECT textPlace = item.rcItem;
  textPlace.left += Scaled(2);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textPlace,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    DrawFocusRect(item.hDC, &item.rcItem);
  }
}

namespace {

COLORREF ColourOf(int rgb, int systemColour) {
  if (rgb < 0) return GetSysColor(systemColour);
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

void MainWindow::DrawDiffRow(const DRAWITEMSTRUCT& item) {
  if (item.itemID == static_cast<UINT>(-1)) return;
  auto kind = static_cast<std::size_t>(SendMessageW(item.hwndItem, LB_GETITEMDATA, item.itemID, 0));
  if (kind >= form::kDiffRowLooks.size())
    kind = static_cast<std::size_t>(core::DiffRow::Kind::Kept);
  const form::DiffRowLook& look = form::kDiffRowLooks[kind];
  HBRUSH background = CreateSolidBrush(ColourOf(look.background, COLOR_WINDOW));
  FillRect(item.hDC, &item.rcItem, background);
  DeleteObject(background);
  SetTextColor(item.hDC, ColourOf(look.foreground, COLOR_WINDOWTEXT));
  SetBkMode(item.hDC, TRANSPARENT);
  HGDIOBJ oldFont = look.bold ? SelectObject(item.hDC, boldDiffFont_) : nullptr;
  const std::wstring text = EntryText(item.hwndItem, item.itemID);
  RECT textPlace = item.rcItem;
  textPlace.left += Scaled(2);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textPlace,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
  if (oldFont != nullptr) SelectObject(item.hDC, oldFont);
}

}  // namespace larkspan::win32
