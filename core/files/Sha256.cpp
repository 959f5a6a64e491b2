/*
 * Computes SHA-256 digests, in one call or from bytes given in pieces. A stream picks one of two
 * block functions when it is built and hands it runs of whole 64-byte blocks through a pointer.
 * Both functions keep the state between calls as the same eight words, a to h, so either can
 * continue it. Add holds back the bytes short of a block, and Hex pads them into the final blocks
 * on a copy of the state. The one-call forms are a stream given a single piece.
 */
#include "core/files/Sha256.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define LARKSPAN_SHA_INSTRUCTIONS 1
#endif

namespace larkspan::core {
namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::uint32_t RotateRight(std::uint32_t value, int by) {
  // `by` must lie between 1 and 31: with 0 or 32 one of the two shifts would be by the full width,
  // which is undefined.
  return (value >> by) | (value << (32 - by));
}

void Compress(std::array<std::uint32_t, 8>& state, const unsigned char* block) {
  std::array<std::uint32_t, 64> w{};
  for (int i = 0; i < 16; ++i) {
    // The message is read as big-endian words whatever the machine's byte order: 61 62 63 80 gives
    // 0x61626380. Each byte is widened to unsigned first, since a byte of 0x80 or more shifted by
    // 24 would not fit an int.
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  // Each further word draws on the words 16, 15, 7 and 2 places before it, so they must be made in
  // rising order: w[16] comes from w[0], w[1], w[9] and w[14].
  for (int i = 16; i < 64; ++i) {
    std::uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    std::uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    std::uint32_t choice = (e & f) ^ (~e & g);
    std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    std::uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    std::uint32_t t2 = s0 + majority;
    // The shift runs from h down, so that each variable takes its neighbour's value before that is
    // overwritten; e needs the old d, and b the old a.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the state from before the block chains the blocks together, so their order matters.
  state[0] += a, state[1] += b, state[2] += c, state[3] += d;
  state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

using State = std::array<std::uint32_t, 8>;

void CompressBlocks(State& state, const unsigned char* blocks, std::size_t count) {
  for (std::size_t at = 0; at < count; ++at) Compress(state, blocks + 64 * at);
}

#ifdef LARKSPAN_SHA_INSTRUCTIONS
// The same rounds through the processor's SHA extensions, four message words at a time. The
// instructions keep the state as the halves ABEF and CDGH.
__attribute__((target("sha,sse4.1"))) void CompressBlocksWithInstructions(
    State& state, const unsigned char* blocks, std::size_t count) {
  // Reverses the bytes within each 32-bit lane and leaves the lanes in order, for the big-endian
  // message words.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  // The names list the lanes from the highest to the lowest: the load puts state[0], a, in the
  // lowest lane, hence dcba. These four steps regroup the lanes into the two halves.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (std::size_t block = 0; block < count; ++block) {
    const unsigned char* data = blocks + 64 * block;
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    __m128i words[4];
    for (int group = 0; group < 16; ++group) {
      // The four vectors form a ring of the last 16 message words. From group 4 on, the slot still
      // holds the words of four groups ago, W[t-16], until it is overwritten.
      __m128i& current = words[group % 4];
      if (group < 4) {
        current = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byteSwap);
      } else {
        // W[t-16] + s0(W[t-15]) + W[t-7] + s1(W[t-2]), for the four words t of the group.
        const __m128i& previous = words[(group + 3) % 4];
        // For group 4 this takes words 0 to 3 and 4 to 7; the shift by 4 bytes below then picks
        // words 9 to 12, the W[t-7] terms.
        __m128i sum = _mm_sha256msg1_epu32(current, words[(group + 1) % 4]);
        sum = _mm_add_epi32(sum, _mm_alignr_epi8(previous, words[(group + 2) % 4], 4));
        current = _mm_sha256msg2_epu32(sum, previous);
      }
      __m128i withConstants = _mm_add_epi32(
          current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group])));
      // One instruction does two rounds and gives the new ABEF; the new CDGH is simply the old
      // ABEF. So the two variables swap roles here, and the second call swaps them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, withConstants);
      // The rounds read only the lower two lanes, so the upper two sums are moved down for the
      // second pair.
      withConstants = _mm_shuffle_epi32(withConstants, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, withConstants);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  // Undoes the regrouping, so that the state is stored in a to h order as Compress leaves it.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}
#endif

}  // namespace

bool Sha256InstructionsAvailable() {
#ifdef LARKSPAN_SHA_INSTRUCTIONS
  // Asked of the processor itself: not every compiler's built-in knows the SHA feature.
  static const bool available = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // Kept before the next query, which overwrites all four registers.
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return sse41 && (b & (1u << 29)) != 0;  // SHA extensions: leaf 7, EBX bit 29
  }();
  return available;
#else
  return false;
#endif
}

Sha256Stream::Sha256Stream(Sha256Engine engine)
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      compress_(CompressBlocks) {
#ifdef LARKSPAN_SHA_INSTRUCTIONS
  // The instructions are a wish, not a demand: without them the plain code stays chosen and the
  // digest is the same. Running them on a processor that lacks them would end the program.
  if (engine == Sha256Engine::Instructions && Sha256InstructionsAvailable()) {
    compress_ = CompressBlocksWithInstructions;
  }
#else
  (void)engine;
#endif
}

// With 10 bytes pending, 150 more first give 54 to fill the block; of the 96 left, one block is
// compressed straight from the input and 32 bytes are kept.
void Sha256Stream::Add(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  total_ += size;
  if (pendingSize_ > 0) {
    const std::size_t taken = std::min(size, pending_.size() - pendingSize_);
    std::copy(data, data + taken, pending_.data() + pendingSize_);
    pendingSize_ += taken;
    data += taken;
    size -= taken;
    // Still short of a block: going on would set pendingSize_ to 0 and lose what was gathered.
    if (pendingSize_ < pending_.size()) return;
    compress_(state_, pending_.data(), 1);
    pendingSize_ = 0;
  }
  const std::size_t blocks = size / 64;
  compress_(state_, data, blocks);
  std::copy(data + 64 * blocks, data + size, pending_.data());
  // Less than 64 after every call, which the padding in Hex relies on.
  pendingSize_ = size - 64 * blocks;
}

std::string Sha256Stream::Hex() {
  // The last bytes, a 1 bit, zeros, and the length in bits: one or two blocks.
  std::array<unsigned char, 128> tail{};
  std::copy(pending_.data(), pending_.data() + pendingSize_, tail.data());
  tail[pendingSize_] = 0x80;
  // The 9 are the 0x80 byte and the 8 length bytes: 55 pending bytes still fit one block, 56 need
  // two.
  const std::size_t tailSize = pendingSize_ + 9 <= 64 ? 64 : 128;
  const std::uint64_t bits = total_ * 8;
  // The length stands big-endian at the very end: 3 bytes are 24 bits, so the last byte is 0x18.
  for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  // A copy, so that Hex can be called midway and more bytes added afterwards.
  State state = state_;
  compress_(state, tail.data(), tailSize / 64);
  std::string hex;
  hex.reserve(64);
  for (std::uint32_t word : state) {
    // Highest digit first and leading zeros kept, so each word gives exactly eight digits.
    for (int shift = 28; shift >= 0; shift -= 4) hex += "0123456789abcdef"[(word >> shift) & 15];
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes, Sha256Engine engine) {
  Sha256Stream digest(engine);
  digest.Add(bytes);
  return digest.Hex();
}

std::string Sha256Hex(std::string_view bytes) {
  return Sha256Hex(bytes, Sha256Engine::Instructions);
}

}  // namespace larkspan::core
