// The dialogs and the shell of Windows, as the form's behaviour asks for them: the window's
// seam, so that another one can answer instead of a person.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>

#include "window/form/FormView.h"

namespace larkspan::win32 {

class SystemDialogs : public form::FormDialogs {
 public:
  // `owner` gives the window that the dialogs belong to, once there is one.
  explicit SystemDialogs(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  bool AskYesNo(core::Utf8View text, core::Utf8View caption) override;
  bool AskYesNoDefaultNo(core::Utf8View text, core::Utf8View caption) override;
  void ShowInformation(core::Utf8View text, core::Utf8View caption) override;
  void ShowError(core::Utf8View text) override;
  std::optional<std::filesystem::path> ChooseFile(
      core::Utf8View title, const std::filesystem::path& startFolder) override;
  std::optional<std::filesystem::path> ChooseFolder(
      core::Utf8View caption, const std::filesystem::path& startFolder) override;
  bool OpenDocument(const std::filesystem::path& path) override;

 private:
  std::function<HWND()> owner_;
};

}  // namespace larkspan::win32
