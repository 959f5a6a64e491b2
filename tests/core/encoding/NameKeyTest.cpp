/*
 * Checks that two names get equal keys exactly when they differ in letter case alone, judged by
 * character and not by byte.
 */
#include "core/encoding/NameKey.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspan::core {
namespace {

struct NamePair {
  std::string a;
  std::string b;
  bool same;
  const char* what;
};

TEST(NameKey, NamesEqualWhenTheyDifferOnlyInLetterCase) {
  // D5 66 and D5 46 differ by 0x20, like f and F, but are two characters. Cyrillic case pairs
  // differ by 0x30 (A8 and D8), so one fixed offset would not do.
  const NamePair cases[] = {
      {"Sword", "SWORD", true, "ASCII"},
      {"\xA3\xC1", "\xA3\xE1", true, "full-width A and a"},
      {"\xA7\xA8", "\xA7\xD8", true, "Cyrillic Zhe and zhe"},
      {"\xD5\x66", "\xD5\x46", false, "Chinese characters whose second bytes look like f and F"},
      {"\xBC\x74", "\xBC\x54", false, "Chinese characters whose second bytes look like t and T"},
      {"\xA1\x61", "\xA1\x41", false, "pairs whose second bytes look like a and A"},
      {"\xD5", "\xD5", true, "a stray lead byte equals itself"},
      {"a\xD5", "A\xD5", true, "a letter before a stray byte"},
  };
  for (const NamePair& c : cases) {
    EXPECT_EQ(NameKey(c.a) == NameKey(c.b), c.same) << c.what;
  }
}

}  // namespace
}  // namespace larkspan::core
