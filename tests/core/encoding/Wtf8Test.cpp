/*
 * Checks the conversions between UTF-16 units and bytes: Wtf8FromWide and WideFromWtf8 must give
 * lone surrogates back unchanged, while Utf8FromWide, meant for showing, replaces them by U+FFFD.
 */
#include "core/encoding/Wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspan::core {
namespace {

TEST(Wtf8, SpellsValidTextAsUtf8AndBack) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  // The pair D83D DE00 is joined into U+1F600 and takes four bytes. A surrogate without its
  // partner takes three of its own, D800 giving ED A0 80. The pair is two elements even where
  // wchar_t has 32 bits.
  const Case cases[] = {
      {L"", ""},
      {L"Envir", "Envir"},
      {{wchar_t(0x7279), wchar_t(0x6548)}, "\xE7\x89\xB9\xE6\x95\x88"},  // 特效
      {{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},          // one pair
      {{wchar_t('a'), wchar_t(0xD800), wchar_t('b')},
       "a\xED\xA0\x80"
       "b"},                                                             // a lone high
      {{wchar_t(0xDC00)}, "\xED\xB0\x80"},                               // a lone low
      {{wchar_t(0xDE00), wchar_t(0xD83D)}, "\xED\xB8\x80\xED\xA0\xBD"},  // reversed pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wtf8FromWide(c.wide), c.utf8);
    EXPECT_EQ(WideFromWtf8(c.utf8), c.wide);
  }
}

TEST(Wtf8, Utf8ForShowingSpellsALoneSurrogateAsAReplacementCharacter) {
  EXPECT_EQ(Utf8FromWide(std::wstring{wchar_t('a'), wchar_t(0xD800), wchar_t('b'), wchar_t(0xDC00)})
                .bytes(),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(Utf8FromWide(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0x7279)}).bytes(),
            "\xF0\x9F\x98\x80\xE7\x89\xB9");
}

// Replacement goes by byte: the cut sequence E7 89 gives two U+FFFD, not one.
TEST(Wtf8, TurnsBytesThatStartNoCharacterIntoReplacementCharacters) {
  EXPECT_EQ(WideFromWtf8("a\xFF"
                         "b\xE7\x89"),
            (std::wstring{L'a', wchar_t(0xFFFD), L'b', wchar_t(0xFFFD), wchar_t(0xFFFD)}));
}

}  // namespace
}  // namespace larkspan::core
