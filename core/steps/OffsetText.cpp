/*
 * Normalises, checks and parses a typed offset in separate functions without shared state. The
 * permitted minimum and maximum are not applied here, so callers must compare the parsed number
 * themselves.
 */
#include "core/steps/OffsetText.h"

#include <limits>

namespace larkspan::core {

std::string AsciiFromFullWidthDigits(std::string_view utf8) {
  // U+FF0B "＋", U+FF0D "－" and U+FF10..U+FF19 "０".."９" are EF BC 8B, EF BC 8D and
  // EF BC 90..99 in UTF-8.
  std::string ascii;
  ascii.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    if (utf8.substr(at, 2) == "\xEF\xBC" && at + 2 < utf8.size()) {
      auto last = static_cast<unsigned char>(utf8[at + 2]);
      if (last >= 0x90 && last <= 0x99) {
        ascii.push_back(static_cast<char>('0' + (last - 0x90)));
        // The loop's own increment skips the third byte: EF BC 95 becomes "5".
        at += 2;
        continue;
      }
      if (last == 0x8B || last == 0x8D) {
        ascii.push_back(last == 0x8B ? '+' : '-');
        at += 2;
        continue;
      }
    }
    ascii.push_back(utf8[at]);
  }
  return ascii;
}

// Looks at characters only, so empty text and "+-" pass.
bool IsOffsetCharacters(std::string_view text) {
  for (char c : text) {
    if (!(c >= '0' && c <= '9') && c != '+' && c != '-') return false;
  }
  return true;
}

std::optional<std::int64_t> ParseDecimalOffset(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr std::int64_t kSaturated = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // Tested before multiplying, so nothing overflows: 922337203685477580 takes a further 7
    // exactly, but an 8 saturates, and further digits keep it there.
    value = value > (kSaturated - digit) / 10 ? kSaturated : value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace larkspan::core
