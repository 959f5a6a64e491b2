/*
 * Takes fields, bracketed parts and numbers out of script-like text without raising errors: bad
 * input gives an empty result or the caller's default. SplitField is built to be called again on
 * the rest it returns, which walks through a line field by field.
 */
#include "HUtil32.h"

namespace larkspan::text {

// Skips the separators in front of the field but takes only one after it. With "," the source
// ",,ab,,c" gives "ab" and the rest ",c"; the next call skips that comma and gives "c". A source
// at or over the limit gives an empty result, not a shortened one.
SplitFieldResult SplitField(std::string_view source, std::string_view separators) {
  if (source.size() >= kSplitFieldSourceLimit || source.empty()) return {};
  // A plain loop: the sets have one to four characters, and this runs for every byte.
  auto isSeparator = [&](char c) {
    for (char separator : separators) {
      if (c == separator) return true;
    }
    return false;
  };
  std::size_t start = 0;
  while (start < source.size() && isSeparator(source[start])) ++start;
  std::size_t end = start;
  while (end < source.size() && !isSeparator(source[end])) ++end;
  std::string_view field = source.substr(start, end - start);
  if (end == source.size()) return {field, {}};
  return {field, source.substr(end + 1)};
}

// Gives the text after the closing mark first, then the text between the marks; what stands before
// the opening is dropped. "a[b]c" gives "c" and "b".
ExtractBetweenResult ExtractBetween(std::string_view source, std::string_view opening,
                                    std::string_view closing) {
  std::size_t open = source.find(opening);
  if (source.empty() || open == std::string_view::npos) return {};
  std::string_view afterOpening = source.substr(open + opening.size());
  std::size_t close = afterOpening.find(closing);
  // Without a closing mark the rest keeps the opening: "x[y" gives "[y" and nothing between.
  if (close == std::string_view::npos) return {source.substr(open), {}};
  return {afterOpening.substr(close + closing.size()), afterOpening.substr(0, close)};
}

namespace {

int DigitValue(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (base == 16 && c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (base == 16 && c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < static_cast<int>(base) ? value : -1;
}

}  // namespace

// The first character must be a digit or a sign, so "$10" gives the default while "+$10" gives 16.
std::int32_t ParseIntDef(std::string_view text, std::int32_t defaultValue) {
  if (text.empty()) return defaultValue;
  char first = text.front();
  if (!(first >= '0' && first <= '9') && first != '+' && first != '-') return defaultValue;
  bool negative = first == '-';
  if (first == '+' || first == '-') text.remove_prefix(1);
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text[0] == 'x' || text[0] == 'X' || text[0] == '$')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return defaultValue;
  // Decimal numbers must fit a signed 64-bit value; hexadecimal ones may use all 64 bits.
  const std::uint64_t limit =
      base == 16 ? UINT64_MAX : static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
  const std::uint64_t limitByBase = limit / base;
  const unsigned lastDigitAtLimit = static_cast<unsigned>(limit % base);
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = DigitValue(c, base);
    if (digit < 0) return defaultValue;
    auto unsignedDigit = static_cast<unsigned>(digit);
    // Tested before multiplying, so `value` cannot wrap. For positive decimals the bounds are
    // 922337203685477580 and a last digit of 7.
    if (value > limitByBase || (value == limitByBase && unsignedDigit > lastDigitAtLimit))
      return defaultValue;
    value = value * base + unsignedDigit;
  }
  if (negative) value = ~value + 1;
  // Only the low 32 bits count: "4294967295" gives -1, not the default.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
}

}  // namespace larkspan::text
