/*
 * Checks the conversion between UTF-8 and code page 936 at two levels: whole texts through
 * AnsiFromUtf8 and Utf8FromAnsi, and single characters through AppendAnsiChar and DecodeAnsiChar.
 * Hand-picked characters are encoded and decoded again, so both directions must agree. The last
 * test compares the decoder with a table read from a file. That table holds bare 16-bit units
 * without keys, so the loops of the test must visit the bytes in the order in which the units are
 * stored.
 */
#include "core/encoding/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace larkspan::core {
namespace {

TEST(AnsiCodePage, IsGbk) {
  EXPECT_EQ(AnsiFromUtf8(Utf8View("屠龙 Sword")).bytes(), "\xCD\xC0\xC1\xFA Sword");
  EXPECT_EQ(Utf8FromAnsi(AnsiView("\xD0\xD0\xBA\xC5\xA3\xBA")).bytes(), "行号：");
}

TEST(AnsiCodePage, ReplacesWhatItCannotRepresent) {
  // The emoji takes four UTF-8 bytes yet gives a single "?", so replacement goes by character
  // here, not by byte.
  EXPECT_EQ(AnsiFromUtf8(Utf8View("a😀b")).bytes(), "a?b");
  EXPECT_EQ(AnsiFromUtf8(Utf8View("a\xC3")).bytes(), "a?");  // a cut UTF-8 sequence
  EXPECT_EQ(Utf8FromAnsi(AnsiView("a\x81")).bytes(),
            "a\xEF\xBF\xBD");  // a lead byte without its trail
}

TEST(AnsiCodePage, EncodesAndDecodesEachCharacterAsCodePage936Does) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'屠', "\xCD\xC0"}, {U'龙', "\xC1\xFA"}, {U'：', "\xA3\xBA"},
      {U'€', "\x80"},      {U'й', "\xA7\xDB"},  {U'Ω', "\xA6\xB8"},
  };
  for (const auto& [character, expected] : cases) {
    std::string bytes;
    EXPECT_TRUE(AppendAnsiChar(character, bytes)) << static_cast<std::uint32_t>(character);
    EXPECT_EQ(bytes, expected) << static_cast<std::uint32_t>(character);
    char32_t back = 0;
    // The return value is the number of bytes used, so this also fails if only the first byte of a
    // pair is taken.
    EXPECT_EQ(DecodeAnsiChar(expected, back), expected.size());
    EXPECT_EQ(back, character);
  }
}

TEST(AnsiCodePage, NeverUsesThePlaceholderByte) {
  char32_t character;
  std::string placeholder(1, kUnmappedPlaceholder);
  EXPECT_EQ(DecodeAnsiChar(placeholder, character), 0u);
  // "A" is 0x41 and lies in the trail range, so the placeholder must be refused as a lead byte
  // too, not only when it stands alone.
  EXPECT_EQ(DecodeAnsiChar(placeholder + "A", character), 0u);
}

// Characters of Windows' code page 936 beyond plain GBK: the euro sign, and the three
// user-defined areas and the unassigned symbol pairs, all in the private use area.
TEST(AnsiCodePage, DecodesAndEncodesTheCharactersOfWindowsCodePage936) {
  struct Case {
    std::string bytes;
    char32_t character;
  };
  // The private use values run on without gaps. Leads AA to AF with 94 trails each make 564
  // characters, U+E000 to U+E233, so F8 A1 starts at U+E234. Seven leads more, 658 characters, end
  // at U+E4C5. A1 40 then starts the third area, whose rows have 96 trails because 0x7F is left
  // out: 672 characters, up to U+E765.
  const Case cases[] = {
      {"\x80", U'\u20AC'},     {"\xAA\xA1", U'\uE000'}, {"\xAF\xFE", U'\uE233'},
      {"\xF8\xA1", U'\uE234'}, {"\xFE\xFE", U'\uE4C5'}, {"\xA1\x40", U'\uE4C6'},
      {"\xA7\xA0", U'\uE765'}, {"\xA2\xAB", U'\uE766'}, {"\xD7\xFA", U'\uE810'},
      {"\xFE\x50", U'\uE815'}, {"\xFE\xA0", U'\uE864'}, {"\xB0\xA1", U'啊'},
  };
  for (const Case& c : cases) {
    char32_t decoded = 0;
    EXPECT_EQ(DecodeAnsiChar(c.bytes, decoded), c.bytes.size())
        << std::hex << static_cast<std::uint32_t>(c.character);
    EXPECT_EQ(decoded, c.character);
    std::string encoded;
    EXPECT_TRUE(AppendAnsiChar(c.character, encoded));
    EXPECT_EQ(encoded, c.bytes);
  }
}

std::vector<std::uint16_t> WindowsCodePage936Table() {
  std::ifstream file(LARKSPAN_CP936_TABLE, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::uint16_t> units;
  // A file that cannot be opened gives an empty table, and an odd last byte is dropped; the size
  // check in the calling test catches both.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Units are little-endian: AC 20 becomes 0x20AC. Without the casts to unsigned char, a byte
    // such as 0xAC could be negative and set all the upper bits.
    units.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                               static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return units;
}

// The table was written by Windows' MultiByteToWideChar (tests/tools/DumpCodePage936.cpp).
// It holds whatever code page the machine running the test uses.
TEST(AnsiCodePage, AgreesWithWindowsCodePage936OnEveryByteAndBytePair) {
  std::vector<std::uint16_t> table = WindowsCodePage936Table();
  // 128 single bytes plus 126 leads times 191 trails make 24194 units. The check must stop the
  // test, since the lambda below indexes the table without a bound.
  ASSERT_EQ(table.size(), 128u + 126u * 191u) << LARKSPAN_CP936_TABLE;
  std::size_t next = 0;
  int differences = 0;
  auto check = [&](std::string bytes) {
    char32_t character = 0;
    std::size_t length = DecodeAnsiChar(bytes, character);
    // A sequence that is refused, or used only in part, counts as 0 and must meet a 0 in the
    // table.
    char32_t ours = length == bytes.size() ? character : 0;
    char32_t windows = table[next++];
    // Differences are all counted, but only the first ten are printed, so that a shifted table
    // does not flood the output.
    if (ours != windows && ++differences <= 10) {
      ADD_FAILURE() << "bytes " << ::testing::PrintToString(bytes) << ": Windows U+" << std::hex
                    << static_cast<std::uint32_t>(windows) << ", here U+"
                    << static_cast<std::uint32_t>(ours);
    }
  };
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) check(std::string(1, static_cast<char>(byte)));
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    // The trail 0x7F is visited as well, because the table has a unit for it; skipping it would
    // shift all later comparisons.
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
      check({static_cast<char>(lead), static_cast<char>(trail)});
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace larkspan::core
