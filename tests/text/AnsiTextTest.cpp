/*
 * Checks that trimming, cutting and searching GBK text treat a two-byte character as a unit.
 */
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace larkspan::text {
namespace {

using testing::Gbk;

TEST(AnsiText, TrimsControlCharactersAndBlanks) {
  EXPECT_EQ(TrimControlAndBlank(" \t\x01 a b \r\x1F "), "a b");
  EXPECT_EQ(TrimControlAndBlank(" \t "), "");
}

TEST(AnsiText, CutsOnlyAtCharacterBoundaries) {
  std::string name = "abc" + Gbk("屠龙");  // 3 + 2 + 2 bytes
  EXPECT_EQ(CutAtCharacterBoundary(name, 7), name);
  // The second character takes bytes 5 and 6, so a limit of 6 splits it and 5 bytes remain.
  EXPECT_EQ(CutAtCharacterBoundary(name, 6), "abc" + Gbk("屠")) << "the lone lead byte is dropped";
  EXPECT_EQ(CutAtCharacterBoundary(name, 5), "abc" + Gbk("屠"));
  EXPECT_EQ(CutAtCharacterBoundary("abcdef", 4), "abcd");
}

TEST(AnsiText, FindsDelimitersThatAreCharactersOfTheirOwn) {
  // 0x5C is "\" and also the second byte of some GBK characters, such as 0x815C.
  std::string path =
      "a\\b\x81\x5C"
      "c";
  // The backslash is at 1; the byte 0x5C at 4 belongs to a character, and a plain byte search
  // would return it.
  EXPECT_EQ(FindLastAnsiChar(path, '\\'), 1u);
  EXPECT_EQ(FindLastAnsiChar("abc", '\\'), std::string::npos);
}

}  // namespace
}  // namespace larkspan::text
