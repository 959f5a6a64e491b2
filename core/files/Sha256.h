// SHA-256 digests, to tell later whether a file still holds what was written to it.
#pragma once

#include <string>
#include <string_view>

namespace larkspan::core {

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace larkspan::core
