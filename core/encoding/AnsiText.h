// Helpers for text in the ANSI code page that respect its two-byte characters: a byte that
// stands as the second half of a character is never taken for a separator, a marker or a
// letter.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/encoding/AnsiCodePage.h"

namespace larkspan::core {

// The characters of a text in the ANSI code page, for loops that walk them: it holds the
// code page's byte classes, so that each step is a table look-up.
class AnsiCharacters {
 public:
  AnsiCharacters() : classes_(ByteClassesOfAnsi()) {}

  // The length in bytes (1 or 2) of the character that starts at `at` (< text.size()). A
  // lead byte takes the byte after it whenever that byte can be a second byte at all,
  // whether or not the pair is an assigned character, as the system's own walk does.
  std::size_t LengthAt(std::string_view text, std::size_t at) const {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 || at + 1 >= text.size() || !classes_.lead[byte]) return 1;
    return classes_.trail[static_cast<unsigned char>(text[at + 1])] ? 2 : 1;
  }

 private:
  const AnsiByteClasses& classes_;
};

inline std::size_t AnsiCharLength(std::string_view text, std::size_t at) {
  return AnsiCharacters().LengthAt(text, at);
}

// The first position at or after `from` (a character boundary) where `needle` starts on a
// character boundary, or npos.
std::size_t FindOnCharacterBoundary(std::string_view text, std::string_view needle,
                                    std::size_t from = 0);

// Whether `line` holds `keyword` (given in upper case) with the ASCII letters that stand as
// characters of their own upper-cased and every other character unchanged.
bool ContainsKeyword(std::string_view keyword, std::string_view line);

// Removes the characters with codes 0 to 32 at both ends.
std::string_view TrimControlAndBlank(std::string_view text);

// The longest start of `text` of at most `maxBytes` bytes that ends on a character boundary,
// so that a cut never leaves half of a two-byte character behind. A text that fits is
// returned whole.
std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes);

// The position of the last `c` (an ASCII character) that stands as a character of its own,
// not as the second byte of a two-byte character; npos if there is none.
std::size_t FindLastAnsiChar(std::string_view text, char c);

}  // namespace larkspan::core
