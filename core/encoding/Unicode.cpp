/*
 * Converts between UTF-8 and single code points. The decoder takes the length from the first byte,
 * gathers six bits from each byte after it and checks the finished value last. The encoder checks
 * nothing: a surrogate goes out as three bytes, which the decoder refuses.
 */
#include "core/encoding/Unicode.h"

namespace larkspan::core {

std::size_t DecodeUtf8(std::string_view bytes, char32_t& character) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char first = byte(0);
  if (first < 0x80) {
    character = first;
    return 1;
  }
  std::size_t length;
  char32_t value;
  char32_t minimum;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, value = first & 0x1F, minimum = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, value = first & 0x0F, minimum = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, value = first & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // E0 80 80 arrives here as 0, below its minimum of 0x800, and F4 90 80 80 as 0x110000.
  // `character` is set only after this check, so a failure leaves it untouched.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  character = value;
  return length;
}

void AppendUtf8(char32_t character, std::string& out) {
  auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | character >> 6);
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | character >> 12);
    put(0x80 | (character >> 6 & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | character >> 18);
    put(0x80 | (character >> 12 & 0x3F));
    put(0x80 | (character >> 6 & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

}  // namespace larkspan::core
