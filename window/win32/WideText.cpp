#include "window/win32/WideText.h"

#include "core/encoding/Wtf8.h"

namespace larkspan::win32 {

// Through the core's conversion, which keeps a lone surrogate of a typed or chosen name as
// WTF-8 does; the system's code page plays no part.
std::wstring Wide(std::string_view utf8) {
  return core::WideFromWtf8(utf8);
}

std::wstring Wide(core::Utf8View text) {
  return Wide(text.bytes());
}

std::wstring Wide(const core::ExactPathText& path) {
  return Wide(path.bytes());
}

core::ExactPathText ExactPathOf(std::wstring_view wide) {
  return core::ExactPathText(core::Wtf8FromWide(wide));
}

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring LabelText(std::string_view utf8) {
  std::wstring text;
  for (wchar_t c : Wide(utf8)) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

}  // namespace larkspan::win32
