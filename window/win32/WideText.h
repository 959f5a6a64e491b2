// Text of the Win32 API: UTF-16, converted from and to the UTF-8 (WTF-8 where a name holds a
// lone surrogate) of the form's behaviour.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "core/encoding/TextKinds.h"

namespace larkspan::win32 {

std::wstring Wide(std::string_view utf8);
std::wstring Wide(core::Utf8View text);
std::wstring Wide(const core::ExactPathText& path);
// A field's text as the exact text of the path typed in it.
core::ExactPathText ExactPathOf(std::wstring_view wide);
// The whole text of a control.
std::wstring TextOf(HWND control);
// Lines of a label: the layout's "\n" as the "\r\n" that a static control breaks at.
std::wstring LabelText(std::string_view utf8);

}  // namespace larkspan::win32
