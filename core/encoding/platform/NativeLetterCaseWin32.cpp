/*
 * Maps one character to upper case: ASCII by arithmetic, the rest of the 16-bit range by the
 * system's invariant locale, and anything above it unchanged.
 */
#include <windows.h>

#include "core/encoding/platform/NativeLetterCase.h"

namespace larkspan::core::platform {

char32_t UpperCaseOf(char32_t character) {
  if (character < 0x80) {
    // For example `c`: 0x63 - 0x61 + 0x41 = 0x43, `C`.
    return character >= U'a' && character <= U'z' ? character - U'a' + U'A' : character;
  }
  if (character > 0xFFFF) return character;  // the code page holds no such character
  wchar_t unit = static_cast<wchar_t>(character);
  wchar_t upper = unit;
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &upper, 1, nullptr, nullptr,
                    0) != 1) {
    return character;
  }
  return static_cast<char32_t>(upper);
}

}  // namespace larkspan::core::platform
