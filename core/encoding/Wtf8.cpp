#include "core/encoding/Wtf8.h"

#include "core/encoding/Unicode.h"

namespace larkspan::core {
namespace {

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A surrogate spelled as a three-byte sequence, which UTF-8 itself refuses.
bool DecodeSurrogate(std::string_view bytes, char32_t& unit) {
  if (bytes.size() < 3) return false;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (byte(0) != 0xED || byte(1) < 0xA0 || byte(1) > 0xBF || (byte(2) & 0xC0) != 0x80) return false;
  unit = 0xD000 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  return true;
}

void AppendWide(char32_t character, std::wstring& out) {
  if (character < 0x10000) {
    out.push_back(static_cast<wchar_t>(character));
    return;
  }
  character -= 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 | character >> 10));
  out.push_back(static_cast<wchar_t>(0xDC00 | (character & 0x3FF)));
}

std::string EightBitFromWide(std::wstring_view wide, bool keepLoneSurrogates) {
  std::string out;
  out.reserve(wide.size() * 3);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    auto unit = static_cast<char32_t>(wide[i] & 0xFFFF);
    if (IsHighSurrogate(unit) && i + 1 < wide.size() &&
        IsLowSurrogate(static_cast<char32_t>(wide[i + 1] & 0xFFFF))) {
      char32_t low = static_cast<char32_t>(wide[++i] & 0xFFFF);
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(keepLoneSurrogates ? unit : U'\uFFFD', out);  // three bytes, as any BMP unit
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

}  // namespace

std::string Wtf8FromWide(std::wstring_view wide) {
  return EightBitFromWide(wide, true);
}

std::string Utf8FromWide(std::wstring_view wide) {
  return EightBitFromWide(wide, false);
}

std::wstring WideFromWtf8(std::string_view wtf8) {
  std::wstring out;
  out.reserve(wtf8.size());
  while (!wtf8.empty()) {
    char32_t character;
    std::size_t length = DecodeUtf8(wtf8, character);
    if (length == 0 && DecodeSurrogate(wtf8, character)) length = 3;
    AppendWide(length == 0 ? U'\uFFFD' : character, out);
    wtf8.remove_prefix(length == 0 ? 1 : length);
  }
  return out;
}

}  // namespace larkspan::core
