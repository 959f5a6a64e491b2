// The ID offset as an operator types it, in the window or on the command line: always a
// decimal number, never octal or hexadecimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::core {

inline constexpr std::int32_t kMinIdOffset = 0;
inline constexpr std::int32_t kMaxIdOffset = 1000000;
inline constexpr std::int32_t kDefaultIdOffset = 10000;

// Full-width digits, plus and minus (what a Chinese input method types) as their ASCII
// characters; every other character of the UTF-8 text stays as it is.
std::string AsciiFromFullWidthDigits(std::string_view utf8);

// Whether every character of `text` may be typed into the offset field: ASCII digits, "+"
// and "-".
bool IsOffsetCharacters(std::string_view text);

// An optional sign and decimal digits, leading zeros allowed. A value beyond the 64-bit
// range saturates, so that any typed number lands on the right side of the bounds. Nothing
// for text that is no whole decimal number.
std::optional<std::int64_t> ParseDecimalOffset(std::string_view text);

}  // namespace larkspan::core
