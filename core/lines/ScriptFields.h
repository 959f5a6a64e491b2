// Field helpers that pick a line's working form apart. Pure functions: every input, however
// malformed, has a defined result. Positions and lengths count bytes, and separators and
// markers are found only where a character starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace larkspan::core {

// Sources this long or longer are not split at all.
inline constexpr std::size_t kSplitFieldSourceLimit = 204799;

inline constexpr std::string_view kFieldSeparators = " |,\t";
inline constexpr std::string_view kWordSeparators = " \t";
inline constexpr std::string_view kTagSeparator = ":";

struct SplitFieldResult {
  std::string_view field;
  std::string_view rest;
};

// Splits off the first field: separators in front of it are skipped, and exactly one
// separator behind it is consumed; further separators stay at the start of `rest`.
SplitFieldResult SplitField(std::string_view source, std::string_view separators);

struct ExtractBetweenResult {
  std::string_view rest;
  std::string_view inner;
};

// The text between the first `opening` marker (case significant) and the first `closing`
// after it, and what follows the closing marker. Without a closing marker, `inner` is empty
// and `rest` starts at the opening marker.
ExtractBetweenResult ExtractBetween(std::string_view source, std::string_view opening,
                                    std::string_view closing);

// A whole decimal number, or a hexadecimal one after "0x", "0X", "x", "X" or "$", with an
// optional sign, read in 64 bits; the result is its low 32 bits. Anything else gives
// `defaultValue`.
std::int32_t ParseIntDef(std::string_view text, std::int32_t defaultValue);

// The number that ParseIntDef reads, when its value fits a signed 32-bit integer as it
// stands; nothing for text that is no number and for a value that ParseIntDef would cut.
// An index or label number must be read this way: a cut value is another number.
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace larkspan::core
