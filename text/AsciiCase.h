// Letter case of the ASCII letters only; every other byte, including the bytes of
// double-byte characters, is compared as it is.
#pragma once

#include <string_view>

namespace larkspan::text {

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The first position at or after `from` where `needle` occurs in `haystack`, ignoring the
// case of ASCII letters, or npos.
std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from = 0);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Whether `line`, with the ASCII letters upper-cased, contains `keyword` (given in upper case).
inline bool ContainsKeyword(std::string_view keyword, std::string_view line) {
  return FindIgnoringAsciiCase(line, keyword) != std::string_view::npos;
}

}  // namespace larkspan::text
