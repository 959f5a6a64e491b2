/*
 * Converts wide strings to 8-bit text and back, one character per step. Both outward conversions
 * share one loop and differ only in how they treat a lone surrogate.
 */
#include "core/encoding/Wtf8.h"

#include "core/encoding/Unicode.h"
#include "core/encoding/Utf16.h"

namespace larkspan::core {
namespace {

// A surrogate spelled as a three-byte sequence, which UTF-8 itself refuses.
bool DecodeSurrogate(std::string_view bytes, char32_t& unit) {
  if (bytes.size() < 3) return false;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (byte(0) != 0xED || byte(1) < 0xA0 || byte(1) > 0xBF || (byte(2) & 0xC0) != 0x80) return false;
  // ED A0 80 gives 0xD000 | 0x20 << 6 | 0 = 0xD800, and ED BF BF gives 0xDFFF.
  unit = 0xD000 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  return true;
}

std::string EightBitFromWide(std::wstring_view wide, bool keepLoneSurrogates) {
  std::string out;
  // Enough for the worst case: a single unit takes at most three bytes, a surrogate pair four for
  // its two units.
  out.reserve(wide.size() * 3);
  while (!wide.empty()) {
    char32_t character;
    wide.remove_prefix(DecodeUtf16(wide, character));
    // A lone surrogate takes three bytes, as any other unit of the BMP.
    AppendUtf8(IsSurrogate(character) && !keepLoneSurrogates ? U'\uFFFD' : character, out);
  }
  return out;
}

}  // namespace

std::string Wtf8FromWide(std::wstring_view wide) {
  return EightBitFromWide(wide, true);
}

Utf8String Utf8FromWide(std::wstring_view wide) {
  return Utf8String(EightBitFromWide(wide, false));
}

std::wstring WideFromWtf8(std::string_view wtf8) {
  std::wstring out;
  out.reserve(wtf8.size());
  while (!wtf8.empty()) {
    char32_t character;
    std::size_t length = DecodeUtf8(wtf8, character);
    if (length == 0 && DecodeSurrogate(wtf8, character)) length = 3;
    AppendUtf16(length == 0 ? U'\uFFFD' : character, out);
    // An invalid byte is skipped alone, so decoding resumes at the next byte and the loop always
    // advances.
    wtf8.remove_prefix(length == 0 ? 1 : length);
  }
  return out;
}

}  // namespace larkspan::core
