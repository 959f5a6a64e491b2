// SHA-256 digests, to tell later whether a file still holds what was written to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// The digest of bytes given piece by piece, the same as Sha256Hex of them all.
class Sha256Stream {
 public:
  explicit Sha256Stream(Sha256Engine engine = Sha256Engine::Instructions);
  void Add(std::string_view bytes);
  std::string Hex();

 private:
  std::array<std::uint32_t, 8> state_;
  void (*compress_)(std::array<std::uint32_t, 8>&, const unsigned char*, std::size_t);
  std::array<unsigned char, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace larkspan::core
