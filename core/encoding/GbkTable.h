// Windows' table of code page 936 (GBK), the encoding of the data sets on every system. Its
// source is generated at build time from Windows' own dump, core/encoding/cp936.bin.
#pragma once

#include <cstddef>
#include <cstdint>

namespace larkspan::core {

inline constexpr unsigned kGbkFirstLead = 0x81;
inline constexpr unsigned kGbkLastLead = 0xFE;
inline constexpr unsigned kGbkFirstTrail = 0x40;
inline constexpr unsigned kGbkLastTrail = 0xFE;
inline constexpr std::size_t kGbkSingleBytes = 0x80;  // the bytes 0x80-0xFF
inline constexpr std::size_t kGbkTrailsPerLead = kGbkLastTrail - kGbkFirstTrail + 1;
inline constexpr std::size_t kGbkTableSize =
    kGbkSingleBytes + (kGbkLastLead - kGbkFirstLead + 1) * kGbkTrailsPerLead;

// The UTF-16 unit of each single byte 0x80-0xFF, then of each lead byte with each trail byte
// in turn; 0 where the bytes are no character.
extern const std::uint16_t kGbkTable[kGbkTableSize];

}  // namespace larkspan::core
