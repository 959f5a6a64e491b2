/*
 * Pairs and splits surrogates in two templates that deal only in code units, so wide strings and
 * bytes of either order share the same arithmetic. The overloads supply the reading or writing of
 * a unit, and the byte decoder doubles the unit count into a byte count.
 */
#include "core/encoding/Utf16.h"

#include "core/encoding/Unicode.h"

namespace larkspan::core {
namespace {

// `unitAt(i)` reads the i-th of `available` code units.
template <typename UnitAt>
std::size_t DecodeUnits(std::size_t available, UnitAt unitAt, char32_t& character) {
  const char32_t first = unitAt(0);
  if (IsHighSurrogate(first) && available >= 2) {
    const char32_t second = unitAt(1);
    if (IsLowSurrogate(second)) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      character = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
      return 2;
    }
  }
  // A high surrogate without its partner takes one unit only, so the unit after it is decoded
  // afresh by the next call.
  character = first;
  return 1;
}

template <typename PutUnit>
void EncodeUnits(char32_t character, PutUnit putUnit) {
  if (character < 0x10000) {
    putUnit(character);
    return;
  }
  // The offset's 20 bits split into ten for each half: U+1F600 leaves 0xF600, hence D83D and DE00.
  // Above 0x10FFFF the high half would overflow.
  const char32_t offset = character - 0x10000;
  putUnit(0xD800 | offset >> 10);
  putUnit(0xDC00 | (offset & 0x3FF));
}

}  // namespace

std::size_t DecodeUtf16(std::wstring_view units, char32_t& character) {
  // wchar_t is wider than 16 bits outside Windows; only a code unit's 16 bits count.
  return DecodeUnits(
      units.size(), [&](std::size_t i) { return static_cast<char32_t>(units[i] & 0xFFFF); },
      character);
}

std::size_t DecodeUtf16(std::string_view bytes, bool bigEndian, char32_t& character) {
  if (bytes.size() < 2) return 0;
  // The halved size rounds down, so a high surrogate followed by one odd byte counts as a single
  // unit and nothing is read past the end.
  return 2 * DecodeUnits(
                 bytes.size() / 2,
                 [&](std::size_t i) {
                   return static_cast<char32_t>(Utf16UnitAt(bytes, 2 * i, bigEndian));
                 },
                 character);
}

void AppendUtf16(char32_t character, std::wstring& out) {
  EncodeUnits(character, [&](char32_t unit) { out.push_back(static_cast<wchar_t>(unit)); });
}

void AppendUtf16(char32_t character, bool bigEndian, std::string& out) {
  EncodeUnits(character, [&](char32_t unit) {
    char high = static_cast<char>(unit >> 8 & 0xFF);
    char low = static_cast<char>(unit & 0xFF);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
  });
}

std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string utf8;
  utf8.reserve(bytes.size() * 3 / 2);
  while (!bytes.empty()) {
    char32_t character;
    std::size_t length = DecodeUtf16(bytes, bigEndian, character);
    AppendUtf8(length == 0 || IsSurrogate(character) ? U'\uFFFD' : character, utf8);
    // Length 0 means that one stray byte is left; removing nothing would repeat the loop forever.
    bytes.remove_prefix(length == 0 ? bytes.size() : length);
  }
  return utf8;
}

}  // namespace larkspan::core
