// Raising an index by the ID offset.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace larkspan::core {

// index + offset, or nothing when the sum does not fit a signed 32-bit number: writing a
// wrapped, negative index would corrupt the file.
inline std::optional<std::int32_t> RaiseIndex(std::int32_t index, std::int32_t offset) {
  std::int64_t sum = std::int64_t{index} + offset;
  if (sum > std::numeric_limits<std::int32_t>::max() ||
      sum < std::numeric_limits<std::int32_t>::min()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(sum);
}

}  // namespace larkspan::core
