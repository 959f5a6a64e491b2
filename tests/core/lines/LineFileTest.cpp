/*
 * Checks how file contents are split into lines and joined again. Parsing or reading fills a
 * LineList with an encoding and the bytes of its lines, and JoinLines or WriteLineFile turns the
 * list back into contents; a LineCursor walks the same contents without building a list. Lines
 * keep the bytes of their file, so a UTF-16 line holds two bytes per unit. The expected values are
 * therefore raw bytes, and a stray byte at the end of UTF-16 contents is kept apart from the
 * lines.
 */
#include "core/lines/LineFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/FileSystem.h"
#include "support/SystemFacts.h"
#include "support/TempDir.h"

namespace larkspan::core {
namespace {

using namespace std::string_literals;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

LineList Parse(const std::string& contents) {
  LineList list;
  ParseLines(contents, list);
  return list;
}

TEST(LineFile, SplitsAtEveryKindOfLineBreak) {
  // CR LF is one break, but LF CR is two, which gives the empty line between "d" and "e". A break
  // at the end closes the last line and opens no new one, so "a\n\n" holds two lines, not three.
  LineList list = Parse("a\r\nb\rc\nd\n\re");
  EXPECT_EQ(list.encoding, TextEncoding::Ansi);
  EXPECT_EQ(list.lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(Parse("a\r\n").lines, (std::vector<std::string>{"a"}));
  EXPECT_EQ(Parse("a\n\n").lines, (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(Parse("").lines.empty());
}

TEST(LineFile, KeepsBinaryBytesAndNuls) {
  // The s suffix makes the string as long as the literal; without it the contents would end at the
  // first NUL.
  std::string contents = "x\0y\xFF\x80\r\n\0\r\n"s;
  EXPECT_EQ(Parse(contents).lines, (std::vector<std::string>{"x\0y\xFF\x80"s, "\0"s}));
  EXPECT_EQ(JoinLines(Parse(contents)), contents);
}

// The contents are a whole file with its mark, if it has one; the lines have neither mark nor
// breaks and stay in the byte order of the file.
struct EncodingCase {
  std::string contents;
  TextEncoding encoding;
  std::vector<std::string> lines;
};

TEST(LineFile, TheByteOrderMarkPicksTheEncoding) {
  // Some literals are cut in two after the mark because a hex escape takes in every hex digit that
  // follows: "\xBFa" would be read as a single escape.
  const EncodingCase cases[] = {
      {"\xEF\xBB\xBF"
       "a\r\n\xE4\xB8\xAD\r\n",
       TextEncoding::Utf8,
       {"a", "\xE4\xB8\xAD"}},
      {"\xFF\xFE"
       "a\0\r\0\n\0\x2D\x4E\r\0\n\0"s,
       TextEncoding::Utf16LE,
       {"a\0"s, "\x2D\x4E"}},
      {"\xFE\xFF\0a\0\r\0\n\x4E\x2D\0\r\0\n"s, TextEncoding::Utf16BE, {"\0a"s, "\x4E\x2D"}},
      {"\xD6\xD0\r\n", TextEncoding::Ansi, {"\xD6\xD0"}},
  };
  for (const EncodingCase& c : cases) {
    LineList list = Parse(c.contents);
    EXPECT_EQ(list.encoding, c.encoding);
    EXPECT_EQ(list.lines, c.lines);
    EXPECT_EQ(JoinLines(list), c.contents) << "CR LF files come back byte for byte";
  }
}

TEST(LineFile, Utf16SplitsOnlyAtWholeCodeUnits) {
  // U+0D0A is one character whose bytes look like CR LF; a line break is a whole unit.
  LineList list = Parse("\xFF\xFE\x0A\x0D\n\0b\0"s);
  // Read low byte first, the units are 0D0A, 000A and 0062. Only 000A is a break, so the first
  // line keeps the bytes 0A 0D.
  EXPECT_EQ(list.lines, (std::vector<std::string>{"\x0A\x0D"s, "b\0"s}));
}

// A stray last byte once stayed in the last line, before the line break that writing adds:
// every unit after it was shifted by one byte.
TEST(LineFile, AStrayLastByteOfUtf16StaysAfterTheLastLineBreak) {
  // The last case holds a mark and a single byte: there is no whole unit, so no line, and joining
  // must still give that byte back.
  const std::string cases[] = {
      "\xFF\xFE"
      "a\0\r\0\n\0b"s,
      "\xFE\xFF\0a\0\r\0\nb"s,
      "\xFF\xFE"
      "b"s,
  };
  for (const std::string& contents : cases) {
    EXPECT_EQ(JoinLines(Parse(contents)), contents) << ::testing::PrintToString(contents);
  }
  const std::string bigEndian = "\xFE\xFF\0a\0\r\0\nb"s;
  LineCursor cursor(bigEndian);
  std::string_view line;
  while (cursor.Next(line)) EXPECT_EQ(line.size() % 2, 0u);
  // Next hands out whole units only. The byte left over is asked for once the loop has reached the
  // end.
  EXPECT_EQ(cursor.tail(), "b");
  // After the mark come the unit "a" and a stray "b". The added "c" goes in before the stray byte,
  // which JoinLines writes last; in front of "c" it would shift the units of "c" by one byte.
  LineList odd = Parse(
      "\xFF\xFE"
      "a\0b"s);
  odd.lines.push_back("c\0"s);
  EXPECT_EQ(JoinLines(odd),
            "\xFF\xFE"
            "a\0\r\0\n\0c\0\r\0\n\0b"s);
}

TEST(LineFile, TheCursorGivesTheLinesAsViewsIntoTheContents) {
  const EncodingCase cases[] = {
      {"a\r\nb\rc\nd\n\re", TextEncoding::Ansi, {"a", "b", "c", "d", "", "e"}},
      {"a\n\n", TextEncoding::Ansi, {"a", ""}},
      {"", TextEncoding::Ansi, {}},
      {"\xEF\xBB\xBF", TextEncoding::Utf8, {}},
      {"\xEF\xBB\xBF"
       "x\r\n\xE4\xB8\xAD",
       TextEncoding::Utf8,
       {"x", "\xE4\xB8\xAD"}},
      {"\xFF\xFE\x0A\x0D\n\0b\0"s, TextEncoding::Utf16LE, {"\x0A\x0D"s, "b\0"s}},
      {"\xFE\xFF\0a\0\r\0\n\x4E"s, TextEncoding::Utf16BE, {"\0a"s}},  // and a stray byte
  };
  for (const EncodingCase& c : cases) {
    // The lines are views, so the contents must outlive them; the loop copies each one for the
    // comparison after it.
    LineCursor cursor(c.contents);
    EXPECT_EQ(cursor.encoding(), c.encoding);
    std::vector<std::string> lines;
    std::string_view line;
    while (cursor.Next(line)) {
      // An empty view has no bytes to place, so the range check is only for lines that hold some.
      EXPECT_TRUE(line.empty() ||
                  (line.data() >= c.contents.data() &&
                   line.data() + line.size() <= c.contents.data() + c.contents.size()));
      lines.emplace_back(line);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(cursor.Next(line)) << "the end stays the end";
  }
}

TEST(LineFile, WritingEndsEveryLineWithCrLfAfterTheBom) {
  LineList list;
  list.lines = {"a", "b"};
  // The encoding of this list was not set, and no mark is written: a new list is written as Ansi.
  EXPECT_EQ(JoinLines(list), "a\r\nb\r\n");
  LineList empty;
  empty.encoding = TextEncoding::Utf8;
  EXPECT_EQ(JoinLines(empty), "\xEF\xBB\xBF");
  empty.encoding = TextEncoding::Ansi;
  EXPECT_EQ(JoinLines(empty), "");
}

TEST(LineFile, ReadsAndWritesFiles) {
  TempDir dir;
  WriteBytes(dir / "a.txt", "one\ntwo");
  LineList list = ReadLineFile(dir / "a.txt");
  list.lines.push_back("three");
  WriteLineFile(dir / "a.txt", list);
  // Breaks are not remembered: the LF after "one" becomes CR LF, and "two", which had no break,
  // gets one.
  EXPECT_EQ(ReadBytes(dir / "a.txt"), "one\r\ntwo\r\nthree\r\n");
}

TEST(LineFile, ReadingReusesTheListAndForgetsOldLines) {
  TempDir dir;
  WriteBytes(dir / "long.txt",
             "\xEF\xBB\xBF"
             "1\n2\n3\n");
  WriteBytes(dir / "short.txt", "x\n");
  LineList list;
  ReadLineFile(dir / "long.txt", list);
  // The second read has to drop three lines and also reset the encoding from Utf8, or the next
  // write would put a mark into a file that had none.
  ReadLineFile(dir / "short.txt", list);
  EXPECT_EQ(list.lines, (std::vector<std::string>{"x"}));
  EXPECT_EQ(list.encoding, TextEncoding::Ansi);
}

TEST(LineFile, FailuresNameThePathAndTheReason) {
  TempDir dir;
  try {
    ReadLineFile(dir / "missing.txt");
    FAIL() << "reading a missing file must fail";
  } catch (const FileError& error) {
    // The reason is worded by the system and differs between platforms, so it comes from the test
    // support and not from a literal.
    EXPECT_EQ(std::string(error.what()), "cannot open file '" + (dir / "missing.txt").string() +
                                             "': " + testing::MissingFileReason());
  }
  // On some systems a folder opens like a file and fails only when it is read. Either way the
  // caller must get a FileError.
  std::filesystem::create_directory(dir / "folder.txt");
  EXPECT_THROW(ReadLineFile(dir / "folder.txt"), FileError);
}

}  // namespace
}  // namespace larkspan::core
