#include "core/encoding/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A needle in a long text is found wherever it lies, also across the stretches a long text
// is searched in, and from any place before it.
TEST(FindIgnoringAsciiCase, FindsANeedleAnywhereInALongText) {
  for (std::size_t place : {0u, 4095u, 4096u, 4100u, 4103u, 4104u, 12295u, 12300u, 99990u}) {
    std::string text(100000, 'x');
    text.replace(place, 8, "ItemShow");
    for (std::size_t from : {std::size_t{0}, place / 2, place}) {
      EXPECT_EQ(FindIgnoringAsciiCase(text, "ITEMSHOW", from), place) << place << " from " << from;
    }
    EXPECT_EQ(FindIgnoringAsciiCase(text, "ITEMSHOW", place + 1), std::string::npos) << place;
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
