/*
 * Feeds single script lines to ConvertScriptLine and compares the returned flag, the output text,
 * the change in the counters and the log entries with what is expected. CheckLine serves the
 * tables: it runs each line three times, into a string, into a LineOutput and with no output at
 * all, and wants the same result each time. Tests that need raw bytes, a huge line or another
 * encoding call ConvertScriptLine themselves.
 */
#include "core/steps/ScriptLineRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace larkspan::core {
namespace {

using testing::Gbk;

// Texts are written in UTF-8 and go through Gbk in CheckLine. The two counts are the changes this
// line makes, not totals, which matters when a test starts from counters that are not zero.
struct LineCase {
  std::string line;
  std::string expected;  // empty: the line stays as it is
  int converted;
  int failed;
  std::vector<std::string> log;  // UTF-8, as the entries read
};

// The starting counters are a parameter because the result depends on them: once a conversion has
// been counted, a socket command is rebuilt even if its own index is not raised.
void CheckLine(const LineCase& c, ScriptCounters counters = {}) {
  std::vector<core::AnsiString> log;
  std::string output;
  // The first call changes the counters, so their starting values are kept to take the differences
  // and to start both later runs from the same state.
  ScriptCounters before = counters;
  bool changed =
      ConvertScriptLine(Gbk(c.line), 10000, counters, {log, 12, core::TextEncoding::Ansi}, output);
  if (c.expected.empty()) {
    EXPECT_FALSE(changed) << c.line << " became " << output;
  } else {
    EXPECT_TRUE(changed) << c.line;
    EXPECT_EQ(output, Gbk(c.expected)) << c.line;
  }
  EXPECT_EQ(counters.converted - before.converted, c.converted) << c.line;
  EXPECT_EQ(counters.failed - before.failed, c.failed) << c.line;
  // Whole lists are compared in order, so a row with an empty log also asserts that nothing was
  // logged.
  std::vector<core::AnsiString> expectedLog;
  for (const std::string& entry : c.log) expectedLog.emplace_back(Gbk(entry));
  EXPECT_EQ(log, expectedLog) << c.line;

  // Handed out in pieces, as a script is written, and with counters and log alone, as a
  // script is first gone over, the line gives the same.
  struct Pieces : LineOutput {
    std::string text;
    void Append(std::string_view piece) override { text += piece; }
  } pieces;
  ScriptCounters piecesCounters = before;
  std::vector<core::AnsiString> piecesLog;
  EXPECT_EQ(ConvertScriptLine(Gbk(c.line), 10000, piecesCounters,
                              {piecesLog, 12, core::TextEncoding::Ansi}, &pieces),
            changed);
  // When the line is left alone, the output must receive nothing, not a copy of the line.
  EXPECT_EQ(pieces.text, changed ? Gbk(c.expected) : "") << c.line;
  EXPECT_EQ(piecesLog, expectedLog) << c.line;
  ScriptCounters countsOnly = before;
  std::vector<core::AnsiString> countsLog;
  EXPECT_EQ(ConvertScriptLine(Gbk(c.line), 10000, countsOnly,
                              {countsLog, 12, core::TextEncoding::Ansi}, nullptr),
            changed);
  EXPECT_EQ(countsOnly.converted, counters.converted) << c.line;
  EXPECT_EQ(countsOnly.failed, counters.failed) << c.line;
  EXPECT_EQ(countsLog, expectedLog) << c.line;
}

// The ninth argument gets the offset: 25 becomes 10025. Rebuilding joins the words with single
// spaces, so tabs and double blanks collapse, leading blanks go and trailing ones shrink to one.
// Zero or a missing argument is passed over silently, while a word that is no number counts as
// failed and logs two entries. So does 2147483647, as adding 10000 would leave 32 bits, and
// 4294967297, which cut to 32 bits would read as 1. The command must be the line's first word, in
// capitals.
TEST(SocketRule, RaisesTheNinthArgumentAndRebuildsTheCommand) {
  const LineCase cases[] = {
      {"SOCKETABLEITEM 1 2 3 4 5 6 7 8 25", "SOCKETABLEITEM 1 2 3 4 5 6 7 8 10025", 1, 0, {}},
      {"SOCKETABLEITEM\t1  2 3 4 5 6 7 8 25 ;x",
       "SOCKETABLEITEM 1 2 3 4 5 6 7 8 10025 ;x",
       1,
       0,
       {}},
      {"  SOCKETABLEITEM 1 2 3 4 5 6 7 8 25  ", "SOCKETABLEITEM 1 2 3 4 5 6 7 8 10025 ", 1, 0, {}},
      {"SOCKETABLEITEM 1 2 3 4 5 6 7 8 abc",
       "",
       0,
       1,
       {"行号：12", "失败：SOCKETABLEITEM 1 2 3 4 5 6 7 8 abc->abc"}},
      {"SOCKETABLEITEM 1 2 3 4 5 6 7 8 0", "", 0, 0, {}},
      {"SOCKETABLEITEM 1 2 3 4 5 6 7 8", "", 0, 0, {}},
      {"SOCKETABLEITEM 1 2 3 4 5 6 7 8 2147483647",
       "",
       0,
       1,
       {"行号：12", "失败：SOCKETABLEITEM 1 2 3 4 5 6 7 8 2147483647->2147483647"}},
      {"SOCKETABLEITEM 1 2 3 4 5 6 7 8 4294967297",
       "",
       0,
       1,
       {"行号：12", "失败：SOCKETABLEITEM 1 2 3 4 5 6 7 8 4294967297->4294967297"}},
      {"CHECKSOCKETABLEITEM 1 2 3 4 5 6 7 8 25", "", 0, 0, {}},
      {"#ACT SOCKETABLEITEM 1 2 3 4 5 6 7 8 25", "", 0, 0, {}},
      {"#ACT SOCKETABLEITEM 1 <ItemShow:25:a>", "", 0, 0, {}},  // the tag rule is not tried
      {"socketableitem 1 2 3 4 5 6 7 8 25", "", 0, 0, {}},
  };
  for (const LineCase& c : cases) CheckLine(c);
}

// With one conversion already counted, a command whose index is 0 still reports a change: its
// blanks are normalised although neither counter moves. The second line starts from zero counters
// and has too few arguments, so its tab and double blank survive.
TEST(SocketRule, AfterTheScriptsFirstConversionEveryCommandIsRebuilt) {
  ScriptCounters alreadyConverted{1, 0};
  CheckLine({"SOCKETABLEITEM\t1  2 3 4 5 6 7 8 0", "SOCKETABLEITEM 1 2 3 4 5 6 7 8 0", 0, 0, {}},
            alreadyConverted);
  CheckLine({"SOCKETABLEITEM\t1  2", "", 0, 0, {}}, ScriptCounters{});
}

// Each tag is replaced where it stands. In the row with 1 and 10001, the first result equals the
// second tag's old text, so replacing by searching for that text could hit the wrong tag. A tag
// without a label gains a colon, as 5 becomes "10005:", and an empty part before the number is
// dropped. Unlike in the socket rule, zero is a failure here; a tag with nothing after its colon
// is skipped uncounted. A failed tag does not stop the ones after it.
TEST(TagRule, RaisesTheIndexOfEachTagInItsPlace) {
  const LineCase cases[] = {
      {"欢迎<ItemShow:25:宝石>光临", "欢迎<ItemShow:10025:宝石>光临", 1, 0, {}},
      {"<ItemShow:25:a><ItemShow:26:b>", "<ItemShow:10025:a><ItemShow:10026:b>", 2, 0, {}},
      {"<ItemShow:1:a> <ItemShow:10001:a>", "<ItemShow:10001:a> <ItemShow:20001:a>", 2, 0, {}},
      {"<ItemShow:1:a> <ItemShow:1:a>", "<ItemShow:10001:a> <ItemShow:10001:a>", 2, 0, {}},
      {"<ItemShow:5>", "<ItemShow:10005:>", 1, 0, {}},
      {"<ItemShow:7::x>", "<ItemShow:10007::x>", 1, 0, {}},
      {"<ItemShow::7:x>", "<ItemShow:10007:x>", 1, 0, {}},
      {"<ItemShow:x:a>", "", 0, 1, {"行号：12", "失败：<ItemShow:x:a>->x"}},
      {"<ItemShow:0>", "", 0, 1, {"行号：12", "失败：<ItemShow:0>->0"}},
      {"<ItemShow:2147483000:a>",
       "",
       0,
       1,
       {"行号：12", "失败：<ItemShow:2147483000:a>->2147483000"}},
      {"<ItemShow:x:a><ItemShow:3:b>",
       "<ItemShow:x:a><ItemShow:10003:b>",
       1,
       1,
       {"行号：12", "失败：<ItemShow:x:a>->x"}},
      {"<itemshow:25:a>", "", 0, 0, {}},
      {"<ItemShow:>", "", 0, 0, {}},
      {"<ItemShow:25:a", "", 0, 0, {}},  // unclosed: the scan ends
      {"<ItemShow:3:a> <ItemShow:25:b", "<ItemShow:10003:a> <ItemShow:25:b", 1, 0, {}},
      {"<ItemShow:><ItemShow:4>", "<ItemShow:><ItemShow:10004:>", 1, 0, {}},
      // The opening marker is case-significant, so a look-alike in other case is no tag and
      // the tag that was found is the one replaced.
      {"<itemshow:1:a><ItemShow:1:a>", "<itemshow:1:a><ItemShow:10001:a>", 1, 0, {}},
      // Values that do not fit 32 bits are no index: cut, they would be another item.
      {"<ItemShow:4294967297:x>",
       "",
       0,
       1,
       {"行号：12", "失败：<ItemShow:4294967297:x>->4294967297"}},
      {"<ItemShow:99999999999:x><ItemShow:2:y>",
       "<ItemShow:99999999999:x><ItemShow:10002:y>",
       1,
       1,
       {"行号：12", "失败：<ItemShow:99999999999:x>->99999999999"}},
  };
  for (const LineCase& c : cases) CheckLine(c);
}

// The bytes 66 and 46 are the ASCII letters f and F, so a comparison that ignores case byte by
// byte would take the two characters for one. The lines are raw GBK bytes already and therefore do
// not go through Gbk.
TEST(TagRule, ConvertsTheTagItFoundBesideLookAlikesThatDifferInASecondByte) {
  // 說 is D5 66 and 誇 D5 46: the two tags differ in a second byte that looks like a letter.
  const std::pair<std::string, std::string> cases[] = {
      {"<itemshow:5:\xD5\x66><ItemShow:5:\xD5\x46>",
       "<itemshow:5:\xD5\x66><ItemShow:10005:\xD5\x46>"},
      {"<ItemShow:1:\xD5\x66><ItemShow:1:\xD5\x46>",
       "<ItemShow:10001:\xD5\x66><ItemShow:10001:\xD5\x46>"},
  };
  for (const auto& [line, expected] : cases) {
    std::vector<core::AnsiString> log;
    std::string output;
    ScriptCounters counters;
    ASSERT_TRUE(
        ConvertScriptLine(line, 10000, counters, {log, 1, core::TextEncoding::Ansi}, output));
    EXPECT_EQ(output, expected);
    EXPECT_TRUE(log.empty());
  }
}

// Tags 1 to 10000 turn into the very texts that tags 10001 to 20000 had before, so a conversion
// that searched the line for a tag's text would go wrong here as well as slow down.
TEST(TagRule, ConvertsAVeryLongLineOfTags) {
  std::string line;
  std::string expected;
  for (int i = 1; i <= 20000; ++i) {
    line += "<ItemShow:" + std::to_string(i) + ":x>";
    expected += "<ItemShow:" + std::to_string(i + 10000) + ":x>";
  }
  std::vector<core::AnsiString> log;
  std::string output;
  ScriptCounters counters;
  ASSERT_TRUE(ConvertScriptLine(line, 10000, counters, {log, 1, core::TextEncoding::Ansi}, output));
  EXPECT_EQ(output, expected);
  EXPECT_EQ(counters.converted, 20000);
}

// The index "a" plus FF is no number, so the tag fails and is logged. The placeholder must show as
// a question mark both in the quoted line and in the value after the arrow, and the entry is GBK
// although the script's encoding is given as UTF-8.
TEST(TagRule, LogsUnrepresentableCharactersAsQuestionMarks) {
  std::vector<core::AnsiString> log;
  std::string output;
  ScriptCounters counters;
  std::string working = "<ItemShow:a\xFF:b>";  // the placeholder of a character GBK lacks
  EXPECT_FALSE(ConvertScriptLine(working, 1, counters, {log, 3, core::TextEncoding::Utf8}, output));
  // A failure logs the line number first and the text second, so the last entry is the one with
  // the quoted tag.
  EXPECT_EQ(log.back().bytes(), Gbk("失败：<ItemShow:a?:b>->a?"));
}

}  // namespace
}  // namespace larkspan::core
