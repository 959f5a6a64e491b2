// The one place that asks the operating system about its ANSI code page.
#pragma once

#include <cstddef>

namespace larkspan::core::platform {

// Decodes `length` (1 or 2) bytes of the system ANSI code page as exactly one character.
// Returns false when those bytes are not one complete, valid character.
bool DecodeAnsiSequence(const unsigned char* bytes, std::size_t length, char32_t& character);

}  // namespace larkspan::core::platform
