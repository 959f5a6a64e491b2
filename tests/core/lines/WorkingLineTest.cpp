/*
 * Checks the working form in which a line is handled: an ANSI line is used as it stands, a UTF-8
 * or UTF-16 line becomes GBK, and FromWorkingForm turns either back into the file's encoding. The
 * two calls are tied together by the scratch object, whose unmapped member carries what the way
 * back needs for characters GBK lacks. So each way back must get the scratch that its own
 * ToWorkingForm call filled.
 */
#include "core/lines/WorkingLine.h"

#include <gtest/gtest.h>

#include <string>

#include "core/encoding/AnsiCodePage.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

using namespace std::string_literals;
using testing::Gbk;

TEST(WorkingForm, IsTheLineItselfInAFileWithoutBom) {
  WorkingLine scratch;
  std::string line = "\x81\x30 bytes that are no GBK \xFF";
  std::string_view working = ToWorkingForm(line, TextEncoding::Ansi, scratch);
  // Compares addresses, not text: the view points into line itself, so line has to outlive it.
  EXPECT_EQ(working.data(), line.data()) << "no copy, no conversion";
  EXPECT_EQ(FromWorkingForm(working, TextEncoding::Ansi, scratch.unmapped), line);
}

TEST(WorkingForm, IsGbkForUnicodeFiles) {
  WorkingLine scratch;
  EXPECT_EQ(ToWorkingForm("屠龙<ItemShow:5>", TextEncoding::Utf8, scratch),
            Gbk("屠龙") + "<ItemShow:5>");
  // The s suffix keeps the zero byte that ends the UTF-16LE colon; a plain literal would stop
  // before it.
  std::string utf16 = "\x60\x5C\x99\x9F:\0"s;  // 屠龙: in UTF-16LE
  EXPECT_EQ(ToWorkingForm(utf16, TextEncoding::Utf16LE, scratch), Gbk("屠龙:"));
}

struct RoundTripCase {
  std::string stored;
  TextEncoding encoding;
};

TEST(WorkingForm, AChangedLineKeepsWhatGbkCannotRepresent) {
  // Each line holds "5" among characters GBK has no bytes for, or bytes that are no text.
  const RoundTripCase cases[] = {
      {"😀<ItemShow:5:\xC3\xA9\xF0\x9F\x98\x80>\xFF", TextEncoding::Utf8},
      {"\x3D\xD8\x00\xDE"
       "5\0\x00\xD8\x01"s,
       TextEncoding::Utf16LE},  // pair, "5", lone lead, odd byte
      {"\xD8\x3D\xDE\x00\0"
       "5\xDC\x00"s,
       TextEncoding::Utf16BE},  // pair, "5", lone trail
  };
  for (const RoundTripCase& c : cases) {
    WorkingLine scratch;
    std::string working(ToWorkingForm(c.stored, c.encoding, scratch));
    std::size_t five = working.find('5');
    ASSERT_NE(five, std::string::npos);
    EXPECT_EQ(FromWorkingForm(working, c.encoding, scratch.unmapped), c.stored);

    // The new number is four bytes longer, so whatever follows it moves. Restoring the unmapped
    // characters by their old byte offsets would fail here.
    std::string changed = working;
    changed.replace(five, 1, "10005");
    std::string expected = c.stored;
    // The big-endian text is two literals because "\05" in one would be a single octal escape.
    std::string storedFive = c.encoding == TextEncoding::Utf8      ? "5"
                             : c.encoding == TextEncoding::Utf16LE ? "5\0"s
                                                                   : "\0"
                                                                     "5"s;
    std::string storedNew;
    for (char digit : std::string("10005")) {
      storedNew += c.encoding == TextEncoding::Utf8      ? std::string(1, digit)
                   : c.encoding == TextEncoding::Utf16LE ? std::string{digit, '\0'}
                                                         : std::string{'\0', digit};
    }
    expected.replace(expected.find(storedFive), storedFive.size(), storedNew);
    EXPECT_EQ(FromWorkingForm(changed, c.encoding, scratch.unmapped), expected);
  }
}

TEST(WorkingForm, PlaceholdersShowAsQuestionMarksInTheLog) {
  WorkingLine scratch;
  std::string_view working = ToWorkingForm("a😀b", TextEncoding::Utf8, scratch);
  EXPECT_EQ(working.size(), 3u)
      << "one byte per unrepresentable character, like the default character";
  // The encoding is that of the file: the UTF-8 placeholder becomes '?', while the ANSI call below
  // leaves its odd byte alone.
  EXPECT_EQ(ForAnsiOutput(working, TextEncoding::Utf8).bytes(), "a?b");
  EXPECT_EQ(ForAnsiOutput("a\xFF", TextEncoding::Ansi).bytes(), "a\xFF")
      << "raw bytes of an ANSI file stay";
}

}  // namespace
}  // namespace larkspan::core
