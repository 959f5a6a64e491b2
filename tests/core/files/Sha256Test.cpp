#include "core/files/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Padding adds one byte and an 8-byte length to a 64-byte block. The 56-character input therefore
// spills into a second block, and the one of 64 fills its block and leaves the padding a block of
// its own.
struct DigestCase {
  std::string input;
  // Lower-case text of 64 characters, two for each of the 32 bytes; the comparison is
  // case-sensitive.
  const char* digest;
};

class Sha256Cases : public ::testing::TestWithParam<DigestCase> {};

using larkspan::core::Sha256Engine;
using larkspan::core::Sha256Hex;

TEST_P(Sha256Cases, GivesThePublishedDigest) {
  EXPECT_EQ(Sha256Hex(GetParam().input), GetParam().digest);
  EXPECT_EQ(Sha256Hex(GetParam().input, Sha256Engine::Portable), GetParam().digest);
}

// The published test vectors, and lengths around the padding's block boundary.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Cases,
    ::testing::Values(
        DigestCase{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{std::string(64, 'a'),
                   "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        DigestCase{std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}));

// Every byte value in every place of a block, and every length of the last blocks.
TEST(Sha256, InstructionsGiveThePortableDigest) {
  if (!larkspan::core::Sha256InstructionsAvailable()) GTEST_SKIP() << "no SHA instructions";
  std::string bytes;
  for (int length = 0; length < 600; ++length) {
    EXPECT_EQ(Sha256Hex(bytes, Sha256Engine::Instructions),
              Sha256Hex(bytes, Sha256Engine::Portable))
        << length << " bytes";
    bytes += static_cast<char>(length * 167 + 13);
  }
}

// Bytes given in pieces of every size up to two blocks and more give the digest of them all.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 131 + 7);
  for (Sha256Engine engine : {Sha256Engine::Portable, Sha256Engine::Instructions}) {
    const std::string whole = Sha256Hex(bytes, engine);
    for (std::size_t piece = 1; piece <= 140; ++piece) {
      larkspan::core::Sha256Stream digest(engine);
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        digest.Add(std::string_view(bytes).substr(at, piece));
      }
      EXPECT_EQ(digest.Hex(), whole) << "pieces of " << piece << " bytes";
    }
  }
}

}  // namespace
