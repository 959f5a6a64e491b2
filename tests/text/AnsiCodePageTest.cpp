#include "text/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspan::text {
namespace {

TEST(AnsiCodePage, IsGbk) {
  EXPECT_EQ(AnsiFromUtf8("屠龙 Sword"), "\xCD\xC0\xC1\xFA Sword");
  EXPECT_EQ(Utf8FromAnsi("\xD0\xD0\xBA\xC5\xA3\xBA"), "行号：");
}

TEST(AnsiCodePage, ReplacesWhatItCannotRepresent) {
  EXPECT_EQ(AnsiFromUtf8("a😀b"), "a?b");
  EXPECT_EQ(AnsiFromUtf8("a\xC3"), "a?");             // a cut UTF-8 sequence
  EXPECT_EQ(Utf8FromAnsi("a\x81"), "a\xEF\xBF\xBD");  // a lead byte without its trail
}

TEST(AnsiCodePage, DecodesWhatItEncodes) {
  for (char32_t character : {U'屠', U'龙', U'：', U'€', U'й', U'Ω'}) {
    std::string bytes;
    if (!AppendAnsiChar(character, bytes)) continue;
    char32_t back = 0;
    EXPECT_EQ(DecodeAnsiChar(bytes, back), bytes.size());
    EXPECT_EQ(back, character);
  }
}

TEST(AnsiCodePage, NeverUsesThePlaceholderByte) {
  char32_t character;
  std::string placeholder(1, kUnmappedPlaceholder);
  EXPECT_EQ(DecodeAnsiChar(placeholder, character), 0u);
  EXPECT_EQ(DecodeAnsiChar(placeholder + "A", character), 0u);
}

}  // namespace
}  // namespace larkspan::text
