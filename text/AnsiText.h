// Helpers for text in the ANSI code page that respect its two-byte characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace larkspan::text {

// Removes the characters with codes 0 to 32 at both ends.
std::string_view TrimControlAndBlank(std::string_view text);

// The longest start of `text` of at most `maxBytes` bytes that ends on a character boundary,
// so that a cut never leaves half of a two-byte character behind.
std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes);

// The position of the last `c` (an ASCII character) that stands as a character of its own,
// not as the second byte of a two-byte character; npos if there is none.
std::size_t FindLastAnsiChar(std::string_view text, char c);

}  // namespace larkspan::text
