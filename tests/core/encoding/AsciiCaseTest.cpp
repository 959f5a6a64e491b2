#include "core/encoding/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace larkspan::core {
namespace {

TEST(FindIgnoringAsciiCase, StartsAtTheGivenPosition) {
  std::string haystack = "<ItemShow:1:a> <ITEMSHOW:1:a>";
  EXPECT_EQ(FindIgnoringAsciiCase(haystack, "<itemshow:1:a>"), 0u);
  EXPECT_EQ(FindIgnoringAsciiCase(haystack, "<itemshow:1:a>", 1), 15u);
  EXPECT_EQ(FindIgnoringAsciiCase(haystack, "<itemshow:1:a>", 16), std::string::npos);
  EXPECT_EQ(FindIgnoringAsciiCase("ab", "abc"), std::string::npos);
}

// A needle is found whichever case its letters have in the text, also after partial matches
// in both cases, from the given position on, and where it ends the text.
TEST(FindIgnoringAsciiCase, FindsTheNeedleAfterPartialMatchesOfEitherCase) {
  const struct {
    std::string_view haystack;
    std::string_view needle;
    std::size_t from;
    std::size_t found;
  } cases[] = {
      {"SENDMSG socketableitem", "SOCKETABLEITEM", 0, 8},
      {"sock Sock SOCKETABLEITEM", "socketableitem", 0, 10},
      {"ItemShow itemshow", "ITEMSHOW", 1, 9},
      {"ITEMSHO", "ITEMSHOW", 0, std::string_view::npos},
      {"xitemshowx", "ItemShow", 2, std::string_view::npos},
      {"\xcc\xe1itemShow", "ITEMSHOW", 0, 2},
      {"kw SOCKw sockETABLEitem", "SOCKETABLEITEM", 0, 9},
      {"ITEMSHOW ITEMSHOW", "ITEMSHOW", 1, 9},
      {"ITEMSHOW", "ITEMSHOW", 1, std::string_view::npos},
      {"<ITEMSHOW:", "<itemshow:", 0, 0},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FindIgnoringAsciiCase(test.haystack, test.needle, test.from), test.found)
        << test.haystack;
  }
}

// Searching on from each place found gives every place, as searches of their own would.
TEST(CaseBlindSearch, GivesEveryPlaceInTurn) {
  const std::string_view text = "itemshow x ItemShow ITEMSHOw itemsho itemshowitemshow";
  CaseBlindSearch search(text, "ITEMSHOW");
  std::vector<std::size_t> places;
  for (std::size_t at = search.Next(0); at != std::string_view::npos; at = search.Next(at + 1)) {
    places.push_back(at);
  }
  EXPECT_EQ(places, (std::vector<std::size_t>{0, 11, 20, 37, 45}));
  for (std::size_t place : places) {
    EXPECT_EQ(FindIgnoringAsciiCase(text, "ITEMSHOW", place), place);
  }
}

}  // namespace
}  // namespace larkspan::core
