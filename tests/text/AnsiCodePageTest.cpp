/*
 * Checks the conversion between UTF-8 and GBK, for whole strings and for single characters, with
 * byte values written out so that the expectation does not depend on the converter itself.
 */
#include "text/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace larkspan::text {
namespace {

TEST(AnsiCodePage, IsGbk) {
  EXPECT_EQ(AnsiFromUtf8("屠龙 Sword"), "\xCD\xC0\xC1\xFA Sword");
  EXPECT_EQ(Utf8FromAnsi("\xD0\xD0\xBA\xC5\xA3\xBA"), "行号：");
}

TEST(AnsiCodePage, ReplacesWhatItCannotRepresent) {
  // One character of four UTF-8 bytes becomes one question mark, not four.
  EXPECT_EQ(AnsiFromUtf8("a😀b"), "a?b");
  EXPECT_EQ(AnsiFromUtf8("a\xC3"), "a?");             // a cut UTF-8 sequence
  EXPECT_EQ(Utf8FromAnsi("a\x81"), "a\xEF\xBF\xBD");  // a lead byte without its trail
}

TEST(AnsiCodePage, EncodesAndDecodesEachCharacterAsCodePage936Does) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'屠', "\xCD\xC0"}, {U'龙', "\xC1\xFA"}, {U'：', "\xA3\xBA"},
      {U'€', "\x80"},      {U'й', "\xA7\xDB"},  {U'Ω', "\xA6\xB8"},
  };
  // Each pair is tested both ways. The euro sign is the single-byte case, so decoding it must
  // consume 1 byte and the others 2.
  for (const auto& [character, expected] : cases) {
    std::string bytes;
    EXPECT_TRUE(AppendAnsiChar(character, bytes)) << static_cast<std::uint32_t>(character);
    EXPECT_EQ(bytes, expected) << static_cast<std::uint32_t>(character);
    char32_t back = 0;
    EXPECT_EQ(DecodeAnsiChar(expected, back), expected.size());
    EXPECT_EQ(back, character);
  }
}

TEST(AnsiCodePage, NeverUsesThePlaceholderByte) {
  char32_t character;
  std::string placeholder(1, kUnmappedPlaceholder);
  EXPECT_EQ(DecodeAnsiChar(placeholder, character), 0u);
  // A following byte must not turn the placeholder into a lead byte.
  EXPECT_EQ(DecodeAnsiChar(placeholder + "A", character), 0u);
}

}  // namespace
}  // namespace larkspan::text
