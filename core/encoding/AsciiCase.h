// Letter case of the ASCII letters only, for names that are plain ASCII (fixed file names,
// extensions, keywords). Text that may hold two-byte characters goes through AnsiText.h.
#pragma once

#include <string_view>

namespace larkspan::core {

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The first position at or after `from` where `needle` occurs byte by byte in `haystack`,
// ignoring the case of ASCII letters, or npos. Character boundaries are not considered.
std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from = 0);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace larkspan::core
