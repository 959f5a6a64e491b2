// The one place that asks the operating system about its ANSI code page.
#pragma once

#include <cstddef>
#include <stdexcept>

namespace larkspan::core::platform {

// Decodes `length` (1 or 2) bytes of the system ANSI code page as exactly one character.
// Returns false when those bytes are not one complete, valid character.
// Raised when the system cannot convert from the ANSI code page at all.
class NoCodePageConverter : public std::runtime_error {
 public:
  NoCodePageConverter() : std::runtime_error("the system has no converter for code page GBK") {}
};

bool DecodeAnsiSequence(const unsigned char* bytes, std::size_t length, char32_t& character);

}  // namespace larkspan::core::platform
