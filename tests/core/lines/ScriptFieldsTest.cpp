/*
 * Checks the functions that take script lines apart: SplitField cuts off the first field,
 * ExtractBetween finds the text between two markers, and ParseIntDef and ParseInt32 read numbers.
 * The first two step over two-byte GBK characters as a whole, so a second byte that equals a
 * separator or marker does not count as one. The two number readers accept the same kind of text
 * but differ in what they do with a value that does not fit 32 bits.
 */
#include "core/lines/ScriptFields.h"

#include <gtest/gtest.h>

#include <string>

namespace larkspan::core {
namespace {

struct SplitCase {
  std::string source;
  std::string_view separators;
  std::string field;
  std::string rest;
};

TEST(SplitField, SplitsOffTheFirstField) {
  // Separators before the field are skipped, however many there are, but only one is dropped after
  // it. So "  12 34" gives "12" and "34", while "12  34" leaves " 34"; splitting that rest again
  // skips the extra space.
  const SplitCase cases[] = {
      {"  12 34", kWordSeparators, "12", "34"},
      {"12  34", kWordSeparators, "12", " 34"},
      {"a,,b", kFieldSeparators, "a", ",b"},
      {",b", kFieldSeparators, "b", ""},
      {" \t ", kWordSeparators, "", ""},
      {"", kWordSeparators, "", ""},
      {"5", kTagSeparator, "5", ""},
      {":7", kTagSeparator, "7", ""},
      {"7::x", kTagSeparator, "7", ":x"},
      {"a|b\tc", kFieldSeparators, "a", "b\tc"},
      {"abc ", kWordSeparators, "abc", ""},
      {"abc  ", kWordSeparators, "abc", " "},
      // 質地 is D9 7C B5 D8: its 7C is no "|".
      {"\xD9\x7C\xB5\xD8|5|12", kFieldSeparators, "\xD9\x7C\xB5\xD8", "5|12"},
      {"|\xD9\x7C|5", kFieldSeparators, "\xD9\x7C", "5"},
      // A lead byte before a byte that cannot be its second byte stands alone.
      {"\xD9 7", kWordSeparators, "\xD9", "7"},
      {"\xD9", kWordSeparators, "\xD9", ""},
  };
  for (const SplitCase& c : cases) {
    auto [field, rest] = SplitField(c.source, c.separators);
    EXPECT_EQ(field, c.field) << "source: '" << c.source << "'";
    EXPECT_EQ(rest, c.rest) << "source: '" << c.source << "'";
  }
}

TEST(SplitField, LeavesSourcesOfTheSizeLimitUnsplit) {
  // The limit itself is already too long. One byte below it the source is still split, at the
  // space at index 3; with one byte more both parts are empty, although that space is still there.
  std::string longest(kSplitFieldSourceLimit - 1, 'a');
  longest[3] = ' ';
  EXPECT_EQ(SplitField(longest, kWordSeparators).field, "aaa");

  std::string tooLong = longest + "a";
  auto [field, rest] = SplitField(tooLong, kWordSeparators);
  EXPECT_TRUE(field.empty());
  EXPECT_TRUE(rest.empty());
}

struct ExtractCase {
  std::string source;
  std::string opening;
  std::string closing;
  std::string rest;
  std::string inner;
};

TEST(ExtractBetween, FindsTheFirstEnclosedText) {
  // Without the opening marker both results are empty. With an opening but no closing marker the
  // rest starts at the opening marker, so "ab[@X12" leaves "[@X12". A closing marker counts only
  // after the opening one: in "a]b[@X1]2]" the first "]" is passed over, which gives "1" and "2]".
  // Markers are compared with their case, so "[@x" does not match.
  const ExtractCase cases[] = {
      {"ab[@X12]cd", "[@X", "]", "cd", "12"},
      {"ab[@X12", "[@X", "]", "[@X12", ""},
      {"ab[@x12]", "[@X", "]", "", ""},
      {"<ItemShow:>x", "<ItemShow:", ">", "x", ""},
      {"", "[@X", "]", "", ""},
      {"a]b[@X1]2]", "[@X", "]", "2]", "1"},
      {"<ItemShow:1:a><ItemShow:2>", "<ItemShow:", ">", "<ItemShow:2>", "1:a"},
      // 0x81 0x5B and 0x81 0x5D are characters: their "[" and "]" are no markers.
      {"\x81[@X1]", "[@X", "]", "", ""},
      {"\x81[@X1][@X2]", "[@X", "]", "", "2"},
      {"[@X1\x81]2]c", "[@X", "]", "c", "1\x81]2"},
      {"[@X1\x81]", "[@X", "]", "[@X1\x81]", ""},
  };
  for (const ExtractCase& c : cases) {
    auto [rest, inner] = ExtractBetween(c.source, c.opening, c.closing);
    EXPECT_EQ(rest, c.rest) << "source: '" << c.source << "'";
    EXPECT_EQ(inner, c.inner) << "source: '" << c.source << "'";
  }
}

struct ParseCase {
  std::string text;
  std::int32_t defaultValue;
  std::int32_t expected;
};

TEST(ParseIntDef, ReadsWholeNumbersOrGivesTheDefault) {
  // The whole text must be a number, so a space on either side gives the default. The value is
  // read in 64 bits and its low 32 bits are kept: 4294967297 is 2^32 + 1 and gives 1, and
  // 9223372036854775807 gives -1. A number that does not fit 64 bits gives the default instead of
  // wrapping.
  const ParseCase cases[] = {
      {"12", 0, 12},
      {"-7", 0, -7},
      {"+7", 0, 7},
      {"0x1F", 0, 31},
      {"0X1f", 0, 31},
      {"x10", -1, -1},  // a prefix must follow a digit or sign
      {"+x10", 0, 16},
      {"-$10", 0, -16},
      {"$10", -1, -1},
      {"12 ", 0, 0},
      {" 12", 5, 5},
      {"a1", -1, -1},
      {"", 9, 9},
      {"+", 9, 9},
      {"-", 9, 9},
      {"0x", 9, 9},
      {"1.5", 9, 9},
      {"0012", 0, 12},
      {"4294967297", 0, 1},
      {"2147483648", 0, -2147483647 - 1},
      {"9223372036854775807", 0, -1},
      {"-9223372036854775808", 5, 0},
      {"9223372036854775808", 5, 5},
      {"0xFFFFFFFFFFFFFFFF", 5, -1},
      {"0x10000000000000000", 5, 5},
      {"99999999999999999999999", 5, 5},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseIntDef(c.text, c.defaultValue), c.expected) << "text: '" << c.text << "'";
  }
}

TEST(ParseInt32, GivesOnlyValuesThatFitAsTheyStand) {
  // Here nothing wraps: 4294967297 gives no value, where ParseIntDef gives 1. The lowest value is
  // written as -2147483647 - 1 because C++ reads -2147483648 as a minus before 2147483648, which
  // is no 32-bit int.
  const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
      {"25", 25},
      {"0x10", 16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"0x7FFFFFFF", 2147483647},
      {"2147483648", std::nullopt},
      {"4294967297", std::nullopt},
      {"99999999999", std::nullopt},
      {"0xFFFFFFFF", std::nullopt},
      {"-2147483649", std::nullopt},
      {"12 ", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseInt32(text), expected) << "text: '" << text << "'";
  }
}

}  // namespace
}  // namespace larkspan::core
