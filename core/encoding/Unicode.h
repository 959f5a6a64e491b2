// UTF-8 and UTF-16 code units, decoded and encoded without any loss of what is invalid.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace larkspan::core {

// Decodes the UTF-8 sequence at the start of `bytes` (not empty). Returns its length, or 0
// when it is not a valid, shortest-form sequence of a scalar value.
std::size_t DecodeUtf8(std::string_view bytes, char32_t& character);

void AppendUtf8(char32_t character, std::string& out);

// Appends one UTF-16 character (one or two code units) in the given byte order.
void AppendUtf16(char32_t character, bool bigEndian, std::string& out);

// Reads the code unit at byte offset `at` (at + 2 <= bytes.size()).
inline char16_t Utf16UnitAt(std::string_view bytes, std::size_t at, bool bigEndian) {
  auto high = static_cast<unsigned char>(bytes[bigEndian ? at : at + 1]);
  auto low = static_cast<unsigned char>(bytes[bigEndian ? at + 1 : at]);
  return static_cast<char16_t>(high << 8 | low);
}

}  // namespace larkspan::core
