#include "core/lines/ScriptFields.h"

#include <optional>

#include "core/encoding/AnsiText.h"

namespace larkspan::core {

SplitFieldResult SplitField(std::string_view source, std::string_view separators) {
  if (source.size() >= kSplitFieldSourceLimit || source.empty()) return {};
  // The field is walked character by character, so a separator byte counts only where it
  // stands as a character of its own: the second byte of a two-byte character never splits
  // it. Separators are ASCII, so skipping them byte by byte stays on character starts.
  // A plain loop: the sets have one to four characters, and this runs for every byte.
  auto isSeparator = [&](char c) {
    for (char separator : separators) {
      if (c == separator) return true;
    }
    return false;
  };
  const AnsiCharacters characters;
  std::size_t start = 0;
  while (start < source.size() && isSeparator(source[start])) ++start;
  std::size_t end = start;
  while (end < source.size() && !isSeparator(source[end])) end += characters.LengthAt(source, end);
  if (end == source.size()) return {source.substr(start), {}};
  return {source.substr(start, end - start), source.substr(end + 1)};
}

ExtractBetweenResult ExtractBetween(std::string_view source, std::string_view opening,
                                    std::string_view closing) {
  std::size_t open = FindOnCharacterBoundary(source, opening);
  if (source.empty() || open == std::string_view::npos) return {};
  std::size_t afterOpening = open + opening.size();
  std::size_t close = FindOnCharacterBoundary(source, closing, afterOpening);
  if (close == std::string_view::npos) return {source.substr(open), {}};
  return {source.substr(close + closing.size()), source.substr(afterOpening, close - afterOpening)};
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

// The number as ParseIntDef reads it, in 64 bits before the cut to 32; nothing when the
// text is no number.
std::optional<std::uint64_t> ParseInt64Bits(std::string_view text, bool& negative) {
  if (text.empty()) return std::nullopt;
  char first = text.front();
  if (!(first >= '0' && first <= '9') && first != '+' && first != '-') return std::nullopt;
  negative = first == '-';
  if (first == '+' || first == '-') text.remove_prefix(1);
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text[0] == 'x' || text[0] == 'X' || text[0] == '$')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Decimal numbers must fit a signed 64-bit value; hexadecimal ones may use all 64 bits.
  const std::uint64_t limit =
      base == 16 ? UINT64_MAX : static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
  const std::uint64_t limitByBase = limit / base;
  const unsigned lastDigitAtLimit = static_cast<unsigned>(limit % base);
  std::uint64_t magnitude = 0;
  for (char c : text) {
    int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    auto unsignedDigit = static_cast<unsigned>(digit);
    if (magnitude > limitByBase || (magnitude == limitByBase && unsignedDigit > lastDigitAtLimit))
      return std::nullopt;
    magnitude = magnitude * base + unsignedDigit;
  }
  return magnitude;
}

}  // namespace

std::int32_t ParseIntDef(std::string_view text, std::int32_t defaultValue) {
  bool negative = false;
  std::optional<std::uint64_t> magnitude = ParseInt64Bits(text, negative);
  if (!magnitude) return defaultValue;
  std::uint64_t value = negative ? ~*magnitude + 1 : *magnitude;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  bool negative = false;
  std::optional<std::uint64_t> magnitude = ParseInt64Bits(text, negative);
  constexpr std::uint64_t kLargestPositive = INT32_MAX;
  if (!magnitude || *magnitude > kLargestPositive + (negative ? 1 : 0)) return std::nullopt;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude))
                  : static_cast<std::int32_t>(*magnitude);
}

}  // namespace larkspan::core
