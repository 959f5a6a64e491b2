// Windows: the system ANSI code page through the Win32 code-page API.
#include "core/encoding/platform/NativeCodePage.h"

#include <windows.h>

namespace larkspan::core::platform {

bool DecodeAnsiSequence(const unsigned char* bytes, std::size_t length, char32_t& character) {
  // A lone lead byte is only half a character, and a pair has to begin with a lead byte, so both
  // are refused before the conversion.
  if (length == 1 && IsDBCSLeadByteEx(CP_ACP, bytes[0])) return false;
  if (length == 2 && !IsDBCSLeadByteEx(CP_ACP, bytes[0])) return false;
  wchar_t wide[2] = {};
  int produced =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                          static_cast<int>(length), wide, 2);
  // The result is 0 for invalid bytes and 2 for a surrogate pair, which wide[0] alone could not
  // hold.
  if (produced != 1) return false;
  character = static_cast<char32_t>(wide[0]);
  return true;
}

}  // namespace larkspan::core::platform
