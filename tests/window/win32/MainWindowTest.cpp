// The Windows window's own handling of what the shell and the system menu send it: a drop
// reaches the form with the point it was dropped at, and "关于" shows the version. xdotool
// sends no drop, so the message is sent here, with a drop made in this process.
#include "window/win32/MainWindow.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "window/form/FormLayout.h"
#include "window/win32/ControlIds.h"

namespace larkspan::win32 {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

class RecordingDialogs : public form::FormDialogs {
 public:
  std::vector<std::string> information;

  bool AskYesNo(core::Utf8View, core::Utf8View) override { return false; }
  void ShowInformation(core::Utf8View text, core::Utf8View caption) override {
    information.push_back(std::string(caption.bytes()) + ": " + std::string(text.bytes()));
  }
  void ShowError(core::Utf8View) override {}
  std::optional<fs::path> ChooseFile(core::Utf8View, const fs::path&) override { return {}; }
  std::optional<fs::path> ChooseFolder(core::Utf8View, const fs::path&) override { return {}; }
  bool OpenDocument(const fs::path&) override { return true; }
};

class NoSettings : public form::FormSettings {
 public:
  std::optional<core::ExactPathText> LoadPath(std::string_view) override { return {}; }
  void SavePath(std::string_view, const core::ExactPathText&) override {}
  std::optional<core::Utf8String> LoadText(std::string_view) override { return {}; }
  void SaveText(std::string_view, core::Utf8View) override {}
};

// What the shell hands a window that takes files: the paths, and the point in its client area.
HDROP DropOf(const std::vector<fs::path>& paths, POINT at) {
  std::wstring names;
  for (const fs::path& path : paths) names += path.wstring() + L'\0';
  names += L'\0';
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  drop->fWide = TRUE;
  std::memcpy(drop + 1, names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

std::wstring FieldText(HWND window, std::string_view name) {
  for (std::size_t row = 0; row < form::kControls.size(); ++row) {
    if (form::kControls[row].name != name) continue;
    HWND field = GetDlgItem(window, kFirstControlId + static_cast<int>(row));
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
    return text;
  }
  return L"no such control";
}

TEST(MainWindowTest, ADropFillsTheFieldsAndAboutOfTheSystemMenuShowsTheVersion) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  TempDir work;
  testing::WorkingDirectory inWork(work.path());
  WriteBytes(work / "server" / "Envir" / "EffectImageList.txt", "");
  WriteBytes(work / "plugin" / "mine.txt", "");
  RecordingDialogs dialogs;
  NoSettings settings;
  MainWindow window(dialogs, settings);
  ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr), SW_HIDE));
  const int dpi = static_cast<int>(GetDpiForWindow(window.handle()));

  // Over the effect file's field, at (300, 86) of the layout.
  const POINT overEffects{MulDiv(300, dpi, 96), MulDiv(86, dpi, 96)};
  SendMessageW(window.handle(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(
                   DropOf({work / "server", work / "plugin" / "mine.txt"}, overEffects)),
               0);
  EXPECT_EQ(FieldText(window.handle(), "EditEnvirDir"), (work / "server" / "Envir").wstring());
  EXPECT_EQ(FieldText(window.handle(), "EditDropEffectList"),
            (work / "plugin" / "mine.txt").wstring());
  EXPECT_EQ(FieldText(window.handle(), "EditDropItemEffectList"), L"绑定特效文件.txt");

  SendMessageW(window.handle(), WM_SYSCOMMAND, kAboutCommand, 0);
  ASSERT_EQ(dialogs.information.size(), 1u);
  EXPECT_TRUE(dialogs.information[0].starts_with("关于: Larkspan 0.")) << dialogs.information[0];
  EXPECT_NE(dialogs.information[0].find("MIT License"), std::string::npos);
  DestroyWindow(window.handle());
}

}  // namespace
}  // namespace larkspan::win32
