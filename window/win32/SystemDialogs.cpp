#include "window/win32/SystemDialogs.h"

#include <shellapi.h>
#include <shobjidl.h>

#include "window/form/FormLayout.h"
#include "window/win32/WideText.h"

namespace larkspan::win32 {
namespace fs = std::filesystem;

namespace {

// The shell's dialog for a file or a folder, starting in `startFolder` when it exists.
std::optional<fs::path> RunOpenDialog(HWND owner, const std::wstring& title,
                                      const fs::path& startFolder, bool pickFolder) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog)))) {
    return std::nullopt;
  }
  DWORD options = 0;
  // The dialog's own default options are read first, so that the new flags add to them.
  // FOS_FORCEFILESYSTEM admits only items that have a file system path, which the result needs.
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | (pickFolder ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST);
  dialog->SetOptions(options);
  dialog->SetTitle(title.c_str());
  std::wstring filterName = Wide(form::kPluginFileFilterName);
  std::wstring filterPattern = Wide(form::kPluginFileFilterPattern);
  COMDLG_FILTERSPEC filter{filterName.c_str(), filterPattern.c_str()};
  if (!pickFolder) dialog->SetFileTypes(1, &filter);
  IShellItem* start = nullptr;
  // If the folder is empty or cannot be resolved, the dialog picks its own starting place.
  if (!startFolder.empty() &&
      SUCCEEDED(SHCreateItemFromParsingName(startFolder.c_str(), nullptr, IID_PPV_ARGS(&start)))) {
    dialog->SetFolder(start);
    start->Release();
  }
  std::optional<fs::path> chosen;
  IShellItem* result = nullptr;
  // Show returns once the dialog is closed, and cancelling counts as a failure, so GetResult is
  // asked only after a choice.
  if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&result))) {
    PWSTR path = nullptr;
    if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      // The path is copied before its buffer, which the caller has to free, is released.
      chosen = fs::path(path);
      CoTaskMemFree(path);
    }
    result->Release();
  }
  dialog->Release();
  return chosen;
}

}  // namespace

bool SystemDialogs::AskYesNo(core::Utf8View text, core::Utf8View caption) {
  return MessageBoxW(owner_(), Wide(text).c_str(), Wide(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
}

bool SystemDialogs::AskYesNoDefaultNo(core::Utf8View text, core::Utf8View caption) {
  return MessageBoxW(owner_(), Wide(text).c_str(), Wide(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void SystemDialogs::ShowInformation(core::Utf8View text, core::Utf8View caption) {
  MessageBoxW(owner_(), Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

void SystemDialogs::ShowError(core::Utf8View text) {
  MessageBoxW(owner_(), Wide(text).c_str(), Wide(form::kCaption).c_str(), MB_OK | MB_ICONERROR);
}

std::optional<fs::path> SystemDialogs::ChooseFile(core::Utf8View title,
                                                  const fs::path& startFolder) {
  return RunOpenDialog(owner_(), Wide(title), startFolder, false);
}

std::optional<fs::path> SystemDialogs::ChooseFolder(core::Utf8View caption,
                                                    const fs::path& startFolder) {
  return RunOpenDialog(owner_(), Wide(caption), startFolder, true);
}

bool SystemDialogs::OpenDocument(const fs::path& path) {
  // ShellExecuteW returns a value above 32 when it succeeded.
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(owner_(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

}  // namespace larkspan::win32
