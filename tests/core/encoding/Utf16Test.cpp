/*
 * Checks UTF-16 conversion against bytes spelled out by hand: reading one character from the front
 * of a buffer, appending one character, and turning a whole buffer into UTF-8 to show. Lone
 * surrogates pass through decoding and encoding as themselves, and become U+FFFD only in the text
 * to show. The s suffix on the literals keeps their zero bytes, which would end a plain C string.
 */
#include "core/encoding/Utf16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace larkspan::core {
namespace {

using namespace std::string_literals;

TEST(Utf16, DecodesStoredBytesInEitherByteOrder) {
  struct Case {
    std::string bytes;
    bool bigEndian;
    char32_t character;
    // Counted in bytes: 2 for one unit, 4 for a pair, 0 where nothing could be decoded.
    std::size_t length;
  };
  const Case cases[] = {
      {"A\0"s, false, U'A', 2},
      {"\0A"s, true, U'A', 2},
      {"\x2D\x4E"s, false, U'中', 2},
      {"\x3D\xD8\x00\xDE"s, false, U'\U0001F600', 4},
      {"\xD8\x3D\xDE\x00"s, true, U'\U0001F600', 4},
      {"\x3D\xD8"
       "A\0"s,
       false, 0xD83D, 2},                       // a high surrogate without its low one
      {"\x3D\xD8\x00"s, false, 0xD83D, 2},      // ... and before half a unit
      {"\x00\xDE\x3D\xD8"s, false, 0xDE00, 2},  // a pair the wrong way round
      {"A"s, false, 0, 0},                      // half a unit is no character
  };
  for (const Case& c : cases) {
    char32_t character = 0;
    EXPECT_EQ(DecodeUtf16(c.bytes, c.bigEndian, character), c.length)
        << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(character, c.character) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Utf16, EncodesBeyondThePlaneAsAPairAndALoneSurrogateAsItself) {
  std::string little, big;
  AppendUtf16(U'\U0001F600', false, little);
  AppendUtf16(U'\U0001F600', true, big);
  AppendUtf16(0xDC00, false, little);
  EXPECT_EQ(little, "\x3D\xD8\x00\xDE\x00\xDC"s);
  EXPECT_EQ(big, "\xD8\x3D\xDE\x00"s);
  std::wstring wide;
  // 0x10FFFF less 0x10000 is 0xFFFFF, so both ten-bit halves are 0x3FF: 0xD800 + 0x3FF is 0xDBFF,
  // and 0xDC00 + 0x3FF is 0xDFFF.
  AppendUtf16(U'\U0010FFFF', wide);
  EXPECT_EQ(wide, (std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)}));
}

TEST(Utf16, ShowsLoneSurrogatesAndAStrayByteAsReplacementCharacters) {
  EXPECT_EQ(Utf8FromUtf16("a\0\x00\xD8"
                          "b\0\x3D\xD8\x00\xDE"
                          "c"s,
                          false),
            "a\xEF\xBF\xBD"
            "b\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

}  // namespace
}  // namespace larkspan::core
