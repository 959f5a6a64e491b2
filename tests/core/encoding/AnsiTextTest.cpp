#include "core/encoding/AnsiText.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace larkspan::core {
namespace {

using testing::Gbk;

TEST(AnsiText, TrimsControlCharactersAndBlanks) {
  EXPECT_EQ(TrimControlAndBlank(" \t\x01 a b \r\x1F "), "a b");
  EXPECT_EQ(TrimControlAndBlank(" \t "), "");
}

TEST(AnsiText, CutsOnlyAtCharacterBoundaries) {
  std::string name = "abc" + Gbk("屠龙");  // 3 + 2 + 2 bytes
  EXPECT_EQ(CutAtCharacterBoundary(name, 7), name);
  EXPECT_EQ(CutAtCharacterBoundary(name, 6), "abc" + Gbk("屠")) << "the lone lead byte is dropped";
  EXPECT_EQ(CutAtCharacterBoundary(name, 5), "abc" + Gbk("屠"));
  EXPECT_EQ(CutAtCharacterBoundary("abcdef", 4), "abcd");
}

TEST(AnsiText, KeepsANameThatFitsWhole) {
  // 19 bytes and a lead byte whose second byte is missing: 20 bytes fit in 20.
  EXPECT_EQ(CutAtCharacterBoundary("0123456789012345678\xD5", 20), "0123456789012345678\xD5");
  // 19 bytes and 說: the character does not fit, and is not cut in half.
  EXPECT_EQ(CutAtCharacterBoundary("0123456789012345678\xD5\x66", 20), "0123456789012345678");
}

struct KeywordCase {
  std::string_view keyword;
  std::string line;
  bool contained;
};

TEST(ContainsKeyword, FoldsOnlyAsciiLettersThatAreCharactersOfTheirOwn) {
  const KeywordCase cases[] = {
      {"ITEMSHOW", "say <itemshow:5>", true},
      {"SOCKETABLEITEM", "CheckSocketableItem 1", true},
      {"ITEMSHOW", "ITEM SHOW", false},
      {"DROPITEM", "", false},
      {"ITEMSHOW", "\xE9TEMSHOW", false},  // a byte outside ASCII is never a letter
      // 0xD5 0x49 is one character, so its "I" is no letter and the keyword is not there.
      {"ITEMSHOW", "\xD5ItemShow", false},
      {"ITEMSHOW", "\xD5\x66ItemShow", true},  // 說, then the keyword
      {"STDMODEFUNC", "\xD5StdModeFunc \xD5stdmodefunc", false},
      {"STDMODEFUNC", "\xD5StdModeFunc stdmodefunc", true},
  };
  for (const KeywordCase& c : cases) {
    EXPECT_EQ(ContainsKeyword(c.keyword, c.line), c.contained) << c.keyword << " in " << c.line;
  }
}

TEST(AnsiText, FindsDelimitersThatAreCharactersOfTheirOwn) {
  // 0x5C is "\" and also the second byte of some GBK characters, such as 0x815C.
  std::string path =
      "a\\b\x81\x5C"
      "c";
  EXPECT_EQ(FindLastAnsiChar(path, '\\'), 1u);
  EXPECT_EQ(FindLastAnsiChar("abc", '\\'), std::string::npos);
}

}  // namespace
}  // namespace larkspan::core
