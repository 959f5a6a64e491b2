/*
 * Checks DiffLines, which marks the lines removed from one text and added in another. In the small
 * cases one letter stands for one line: a table gives exact marks, and random texts are compared
 * with a simple but slow calculation of the longest common subsequence. A last test uses a large
 * file with changes spread all through it.
 */
#include "core/lines/LineDiff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using larkspan::core::DiffLines;
using larkspan::core::LineDiff;

// The views point into letters and copy nothing, so the string must outlive every use of them.
std::vector<std::string_view> Lines(const std::string& letters) {
  std::vector<std::string_view> lines;
  for (const char& letter : letters) lines.emplace_back(&letter, 1);
  return lines;
}

// The marks as text: "-" for a removed line, "=" for a kept one; "+" for an added one.
std::string Marks(const std::vector<bool>& marks, char set) {
  std::string text;
  for (bool mark : marks) text += mark ? set : '=';
  return text;
}

struct DiffCase {
  std::string before, after;
  // One mark for each line of its own side. From "abc" to "aXc" the middle line is replaced, which
  // gives "=-=" and "=+=".
  std::string removed, added;  // expected marks
};

class LineDiffCases : public ::testing::TestWithParam<DiffCase> {};

TEST_P(LineDiffCases, MarksTheLinesThatChange) {
  const DiffCase& c = GetParam();
  std::string before = c.before;
  std::string after = c.after;
  LineDiff diff = DiffLines(Lines(before), Lines(after));
  EXPECT_EQ(Marks(diff.removed, '-'), c.removed);
  EXPECT_EQ(Marks(diff.added, '+'), c.added);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineDiffCases,
    ::testing::Values(DiffCase{"", "", "", ""}, DiffCase{"", "ab", "", "++"},
                      DiffCase{"ab", "", "--", ""}, DiffCase{"abc", "abc", "===", "==="},
                      DiffCase{"abc", "aXc", "=-=", "=+="},      // one line replaced
                      DiffCase{"abcd", "aXcY", "=-=-", "=+=+"},  // two apart
                      DiffCase{"abc", "abXc", "===", "==+="},    // inserted
                      DiffCase{"aXbc", "abc", "=-==", "==="},    // removed
                      DiffCase{"abcdef", "abdef", "==-===", "====="},
                      DiffCase{";ab;c", "ab c", "-==-=", "==+="}));

// Whether the unmarked lines of both sides are the same sequence, and how many there are.
std::size_t CheckCommon(const std::string& a, const std::string& b, const LineDiff& diff) {
  // Indexes the marks by position in each text, so it relies on one mark for every line.
  std::string keptA, keptB;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!diff.removed[i]) keptA += a[i];
  for (std::size_t j = 0; j < b.size(); ++j)
    if (!diff.added[j]) keptB += b[j];
  EXPECT_EQ(keptA, keptB) << a << " / " << b;
  return keptA.size();
}

// A cell holds the best length for the first i letters of a and the first j of b. Row and column 0
// stand for an empty text and stay 0, so the loops start at 1. For "abc" and "aXc" the result is
// 2.
std::size_t LongestCommonLength(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> table(a.size() + 1,
                                              std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1
                                         : std::max(table[i - 1][j], table[i][j - 1]);
  return table[a.size()][b.size()];
}

TEST(LineDiff, KeepsALongestCommonSubsequenceOfRandomFiles) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(16);
  for (int round = 0; round < 2000; ++round) {
    auto make = [&] {
      // Lengths run from 0 to 23 and only four letters are used, so empty texts and many repeated
      // lines turn up.
      std::string text(random() % 24, 'a');
      for (char& c : text) c = static_cast<char>('a' + random() % 4);
      return text;
    };
    std::string a = make();
    std::string b = make();
    LineDiff diff = DiffLines(Lines(a), Lines(b));
    // Several subsequences can be equally long, so the marks themselves are not compared. It is
    // enough that both sides keep the same letters and that no longer choice exists.
    EXPECT_EQ(CheckCommon(a, b, diff), LongestCommonLength(a, b)) << a << " / " << b;
  }
}

TEST(LineDiff, ManyScatteredChangesInALargeFile) {
  std::vector<std::string> before(20000);
  std::vector<std::string> after(20000);
  for (std::size_t i = 0; i < before.size(); ++i) {
    before[i] = "line " + std::to_string(i);
    after[i] = i % 3 == 0 ? "changed " + std::to_string(i) : before[i];
  }
  // These views borrow from before and after, which must not change until the diff is done.
  std::vector<std::string_view> a(before.begin(), before.end());
  std::vector<std::string_view> b(after.begin(), after.end());
  LineDiff diff = DiffLines(a, b);
  for (std::size_t i = 0; i < before.size(); ++i) {
    // ASSERT stops at the first wrong line; EXPECT could report thousands after a single shift.
    ASSERT_EQ(diff.removed[i], i % 3 == 0) << i;
    ASSERT_EQ(diff.added[i], i % 3 == 0) << i;
  }
}

}  // namespace
