// SHA-256 digests, to tell later whether a file still holds what was written to it.
#pragma once

#include <string>
#include <string_view>

namespace larkspan::core {

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// How the digest is computed: with the processor's SHA instructions where it has them (the
// default, several times faster on the scripts a run writes), or in plain code.
enum class Sha256Engine { Portable, Instructions };
std::string Sha256Hex(std::string_view bytes, Sha256Engine engine);
bool Sha256InstructionsAvailable();

}  // namespace larkspan::core
