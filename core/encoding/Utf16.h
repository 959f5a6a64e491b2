// UTF-16, as the system's wide strings hold it and as files store it in either byte order:
// the one place where surrogates are paired and split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace larkspan::core {

inline bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
inline bool IsSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// Reads the code unit at byte offset `at` (at + 2 <= bytes.size()).
inline char16_t Utf16UnitAt(std::string_view bytes, std::size_t at, bool bigEndian) {
  auto high = static_cast<unsigned char>(bytes[bigEndian ? at : at + 1]);
  auto low = static_cast<unsigned char>(bytes[bigEndian ? at + 1 : at]);
  return static_cast<char16_t>(high << 8 | low);
}

// Decodes the character at the start of `units` (not empty; wchar_t holds UTF-16 code units)
// and returns how many units it takes: 2 for a high surrogate followed by a low one, else 1.
// A lone surrogate comes back as itself, for the caller to keep (WTF-8) or to replace.
std::size_t DecodeUtf16(std::wstring_view units, char32_t& character);

// The same for UTF-16 stored as bytes in the given byte order; the length is in bytes (2 or
// 4), and 0 when fewer than two bytes are left: a stray last byte, which is no character.
std::size_t DecodeUtf16(std::string_view bytes, bool bigEndian, char32_t& character);

// Appends one character as one code unit, or beyond U+FFFF as a surrogate pair. A lone
// surrogate (which WTF-8 can hold) is appended as the one unit it is.
void AppendUtf16(char32_t character, std::wstring& out);
void AppendUtf16(char32_t character, bool bigEndian, std::string& out);

// UTF-16 bytes as valid UTF-8, for showing: U+FFFD for each lone surrogate and for a stray
// last byte.
std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian);

}  // namespace larkspan::core
