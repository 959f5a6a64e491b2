/*
 * Checks a search that ignores ASCII case, from the start and from a given position.
 */
#include "core/encoding/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspan::core {
namespace {

TEST(FindIgnoringAsciiCase, StartsAtTheGivenPosition) {
  std::string haystack = "<ItemShow:1:a> <ITEMSHOW:1:a>";
  EXPECT_EQ(FindIgnoringAsciiCase(haystack, "<itemshow:1:a>"), 0u);
  // The first tag is 14 characters long and a blank follows, so the second starts at 15.
  EXPECT_EQ(FindIgnoringAsciiCase(haystack, "<itemshow:1:a>", 1), 15u);
  EXPECT_EQ(FindIgnoringAsciiCase(haystack, "<itemshow:1:a>", 16), std::string::npos);
  EXPECT_EQ(FindIgnoringAsciiCase("ab", "abc"), std::string::npos);
}

}  // namespace
}  // namespace larkspan::core
