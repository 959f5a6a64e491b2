/*
 * Pins the exact output of two diff writers that share the a/ and b/ names, /dev/null for a
 * created file and three lines of context. UnifiedDiff is for reading: it shows text as UTF-8,
 * escapes control characters and can add colour. ExactPatch is for tools and passes the file's
 * bytes through unchanged. CountChangedLines gives the totals of removed and added lines.
 */
#include "core/outputs/UnifiedDiff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using larkspan::core::CountChangedLines;
using larkspan::core::DiffFile;
using larkspan::core::ExactPatch;
using larkspan::core::UnifiedDiff;
using larkspan::core::Utf8String;

struct DiffCase {
  const char* what;
  // These are std::string because the UTF-16 rows contain zero bytes, which would cut a C string
  // short.
  std::string before, after;
  // Puts /dev/null in place of the old name.
  bool created;
  std::string diff;
};

class UnifiedDiffCases : public ::testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffCases, PrintsTheHunks) {
  const DiffCase& c = GetParam();
  // Colour is off, so the expected texts need no escape sequences.
  EXPECT_EQ(
      UnifiedDiff(DiffFile{Utf8String("d/f.txt"), c.created, c.before, c.after}, false).bytes(),
      c.diff)
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnifiedDiffCases,
    ::testing::Values(
        DiffCase{"equal", "a\n", "a\n", false, ""},
        DiffCase{"created", "", "x\r\ny\r\n", true,
                 "--- /dev/null\n+++ b/d/f.txt\n@@ -0,0 +1,2 @@\n+x\r\n+y\r\n"},
        DiffCase{"three lines of context", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
                 "1\n2\n3\n4\nV\n6\n7\n8\n9\n", false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+V\n 6\n 7\n 8\n"},
        DiffCase{"changes six lines apart share a hunk", "1\n2\n3\n4\n5\n6\n7\n8\n",
                 "X\n2\n3\n4\n5\n6\n7\nY\n", false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,8 +1,8 @@\n-1\n+X\n 2\n 3\n 4\n 5\n 6\n "
                 "7\n-8\n+Y\n"},
        DiffCase{"changes seven apart do not", "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
                 "X\n2\n3\n4\n5\n6\n7\n8\nY\n", false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n"
                 "@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-9\n+Y\n"},
        DiffCase{"a last line without a break", "a\nb", "a\r\nb\r\n", false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,2 +1,2 @@\n-a\n-b\n\\ No newline at end of "
                 "file\n+a\r\n+b\r\n"},
        DiffCase{"lines removed only", "a\n;c\nb\n", "a\nb\n", false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,3 +1,2 @@\n a\n-;c\n b\n"},
        DiffCase{"GBK shown as UTF-8", "\xB1\xA6\r\n", "\xCA\xAF\r\n", false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,1 +1,1 @@\n-宝\r\n+石\r\n"},
        DiffCase{"a UTF-8 file's mark stays on its first line, as in the file",
                 "\xEF\xBB\xBF"
                 "a\r\nb\r\n",
                 "\xEF\xBB\xBF"
                 "a\r\nB\r\n",
                 false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,2 +1,2 @@\n \xEF\xBB\xBF"
                 "a\r\n-b\r\n+B\r\n"},
        DiffCase{"a UTF-8 mark that goes is a change",
                 "\xEF\xBB\xBF"
                 "a\n",
                 "a\n", false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,1 +1,1 @@\n-\xEF\xBB\xBF"
                 "a\n+a\n"},
        DiffCase{"a line's control characters shown, not sent; its tabs kept",
                 "a\x1b[2J\tb\x07\x7f\n",
                 "\xEF\xBB\xBF\xC2\x9B"
                 "31m\n",
                 false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,1 +1,1 @@\n-a\\x1B[2J\tb\\x07\\x7F\n"
                 "+\xEF\xBB\xBF\\u009B31m\n"},
        DiffCase{"UTF-16 shown as UTF-8", std::string("\xFF\xFE\x5B\x5B\r\0\n\0", 8),
                 std::string("\xFF\xFE\x3F\xD8\x35\xDF\r\0\n\0", 10), false,
                 "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,1 +1,1 "
                 "@@\n-\xE5\xAD\x9B\r\n+\xF0\x9F\xBC\xB5\r\n"}));

TEST(UnifiedDiff, QuotesANameWithControlCharactersQuotesOrBackslashesAsGitDoes) {
  // The quotes enclose the a/ or b/ prefix too. ESC becomes octal \033, while tab and newline have
  // their short forms.
  EXPECT_EQ(UnifiedDiff(DiffFile{Utf8String("d/x\x1b[2J\"\\\t\n.txt"), false, "a\n", "b\n"}, false)
                .bytes(),
            "--- \"a/d/x\\033[2J\\\"\\\\\\t\\n.txt\"\n"
            "+++ \"b/d/x\\033[2J\\\"\\\\\\t\\n.txt\"\n"
            "@@ -1,1 +1,1 @@\n-a\n+b\n");
  // Neither a space nor a character outside ASCII causes quoting here, and no tab follows the
  // name, unlike in ExactPatch.
  EXPECT_EQ(UnifiedDiff(DiffFile{Utf8String("d/空 格.txt"), true, "", "b\n"}, false).bytes(),
            "--- /dev/null\n+++ b/d/空 格.txt\n@@ -0,0 +1,1 @@\n+b\n");
}

TEST(UnifiedDiff, ColoursOnlyWhenAsked) {
  const std::string coloured =
      UnifiedDiff(DiffFile{Utf8String("f"), false, "a\n", "b\n"}, true).bytes();
  // The reset comes before the line feed, so the colour ends with its own line.
  EXPECT_NE(coloured.find("\x1b[31m-a\x1b[0m\n"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[32m+b\x1b[0m\n"), std::string::npos) << coloured;
}

// A patch for tools splits lines at LF alone, as they do: a CR is part of its line, and a
// file's bytes stay its own.
TEST(ExactPatch, SplitsAtLineFeedsAloneAndKeepsTheFilesBytes) {
  // "a\rb\r\n" counts as one line. The hunk holds it and three lines of context, 1,4 in all, so
  // "3" and the unfinished "c" stay out and no marker for a missing newline appears. The GBK bytes
  // are not converted.
  EXPECT_EQ(
      ExactPatch("d/f.txt", false, "a\rb\r\n\xB1\xA6\n1\n2\n3\nc", "a\rB\r\n\xB1\xA6\n1\n2\n3\nc"),
      "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,4 +1,4 @@\n-a\rb\r\n+a\rB\r\n \xB1\xA6\n 1\n 2\n");
  // Neither side ends in a line feed, so each gets its own marker, directly after its line.
  EXPECT_EQ(ExactPatch("d/f.txt", false, "x\ry", "x\rY"),
            "--- a/d/f.txt\n+++ b/d/f.txt\n@@ -1,1 +1,1 @@\n-x\ry\n\\ No newline at end of file\n"
            "+x\rY\n\\ No newline at end of file\n");
  EXPECT_EQ(ExactPatch("d/f.txt", false, "same\n", "same\n"), "");
}

#ifndef _WIN32
// A name that is no UTF-8 is quoted with its bytes in octal, as git quotes it; a UTF-8 name
// stays as it is. A name with a space ends at a tab, where patch looks for its end.
TEST(ExactPatch, NamesAFileByItsBytes) {
  // \xBC is octal 274 and \xD7 is octal 327. The space in the name adds the tab after the closing
  // quote, and the contents stay raw bytes even though the name is escaped.
  EXPECT_EQ(ExactPatch(std::filesystem::path("d") / "\xBC\xD7 \".txt", true, "", "\xB1\xA6\n"),
            "--- /dev/null\n+++ \"b/d/\\274\\327 \\\".txt\"\t\n@@ -0,0 +1,1 @@\n+\xB1\xA6\n");
  EXPECT_EQ(ExactPatch(std::filesystem::path("d") / "a b.txt", false, "a\n", "b\n"),
            "--- a/d/a b.txt\t\n+++ b/d/a b.txt\t\n@@ -1,1 +1,1 @@\n-a\n+b\n");
  EXPECT_EQ(ExactPatch(std::filesystem::path("d") / "\xE7\x94\xB2.txt", false, "a\n", "b\n"),
            "--- a/d/\xE7\x94\xB2.txt\n+++ b/d/\xE7\x94\xB2.txt\n@@ -1,1 +1,1 @@\n-a\n+b\n");
}
#endif

TEST(UnifiedDiff, CountsRemovedAndAddedLines) {
  // A changed line counts on both sides: b to B is one removed and one added, and the new d makes
  // it two added.
  auto counts = CountChangedLines("a\nb\nc\n", "a\nB\nc\nd\n");
  EXPECT_EQ(counts.removed, 1u);
  EXPECT_EQ(counts.added, 2u);
}

}  // namespace
