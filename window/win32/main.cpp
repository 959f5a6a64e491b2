// Larkspan on Windows: the desktop tool, one native window.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <memory>

#include "window/win32/MainWindow.h"
#include "window/win32/SystemDialogs.h"
#include "window/win32/WindowsSettings.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  // The shell's file dialogs are COM objects of a single-threaded apartment.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int status = 1;
  {
    larkspan::win32::MainWindow* shown = nullptr;
    larkspan::win32::SystemDialogs dialogs([&shown] { return shown ? shown->handle() : nullptr; });
    const std::unique_ptr<larkspan::form::FormSettings> settings =
        larkspan::win32::ProgramSettings();
    larkspan::win32::MainWindow window(dialogs, *settings);
    shown = &window;
    if (window.Create(instance, showCommand)) status = window.Run();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
