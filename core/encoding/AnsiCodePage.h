// The ANSI code page of the data sets: GBK, exactly as Windows' code page 936 has it, on
// every system and whatever code page the machine itself uses.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/encoding/TextKinds.h"

namespace larkspan::core {

// Stands in a working form for one character that the code page cannot represent. The byte
// is never part of a character of the code page, so it cannot be mistaken for text.
inline constexpr char kUnmappedPlaceholder = '\xFF';

// Appends the code page's bytes for `character` to `out`; false, appending nothing, when
// the code page has no such character.
bool AppendAnsiChar(char32_t character, std::string& out);

// Decodes the character at the start of `bytes` (which must not be empty): sets
// `character` and returns its length in bytes (1 or 2), or 0 when no valid character
// starts there.
std::size_t DecodeAnsiChar(std::string_view bytes, char32_t& character);

// Which bytes start a two-byte character of the code page, and which can stand as the
// second byte of one.
struct AnsiByteClasses {
  std::array<bool, 256> lead{};
  std::array<bool, 256> trail{};
};
const AnsiByteClasses& ByteClassesOfAnsi();

// UTF-8 to the code page, with "?" for each character it cannot represent.
AnsiString AnsiFromUtf8(Utf8View utf8);

// The code page to UTF-8, with U+FFFD for each byte that starts no valid character.
Utf8String Utf8FromAnsi(AnsiView ansi);

}  // namespace larkspan::core
