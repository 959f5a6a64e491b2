/*
 * Checks the text of the progress line at exact widths and then over a sweep of widths. A table
 * compares whole lines, so a shift in how the status, the bar and the count share the room shows
 * up. The sweep checks rules that hold whatever the split: one column stays free, and the count
 * stays whole wherever a bar is drawn. The final line is checked apart, as it takes no width.
 */
#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TerminalText.h"

namespace {

using larkspan::cli::DisplayColumns;
using larkspan::cli::FinalProgressLine;
using larkspan::cli::ProgressCount;
using larkspan::cli::ProgressLine;

const std::string kScripts = "正在转换脚本物品";
const std::string kLeftOut = "完成（未转换光柱特效：找不到 '特效ID文件.txt'）";

TEST(ProgressLineTest, LaysOutTheLineForTheTerminalsWidth) {
  struct Case {
    std::string status;
    std::optional<ProgressCount> count;
    std::size_t columns;
    std::string expected;
  };
  // At 40 columns, 39 may be used: 16 for the status, 2 for " [", 10 for the bar, 2 for "] " and 9
  // for the count. At 80 there would be room for 50 bar cells, but the bar stops at 30.
  const Case cases[] = {
      {kScripts, ProgressCount{1500, 3000}, 80,
       "正在转换脚本物品 [###############---------------] 1500/3000"},
      {kScripts, ProgressCount{1500, 3000}, 40, "正在转换脚本物品 [#####-----] 1500/3000"},
      {kScripts, ProgressCount{0, 3000}, 50, "正在转换脚本物品 [-----------------------] 0/3000"},
      {kLeftOut, ProgressCount{3000, 3000}, 40, "完成（未转换光柱 [##########] 3000/3000"},
      // Narrower than 40 columns: the status and the count.
      {kScripts, ProgressCount{1500, 3000}, 39, "正在转换脚本物品 1500/3000"},
      {kScripts, ProgressCount{1500, 3000}, 20, "正在转换 1500/3000"},
      {kScripts, ProgressCount{1500, 3000}, 5, "1500"},
      {kScripts, std::nullopt, 13, "正在转换脚本"},
      {"完成", std::nullopt, 80, "完成"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine(c.status, c.count, c.columns), c.expected) << c.columns;
  }
}

TEST(ProgressLineTest, NeverReachesTheLastColumnAndAlwaysEndsWithTheCount) {
  for (const std::string& status : {kScripts, kLeftOut, std::string("Converting")}) {
    for (ProgressCount count : {ProgressCount{1, 3}, ProgressCount{2999, 3000},
                                ProgressCount{999999, 1000000}, ProgressCount{0, 0}}) {
      const std::string counted =
          " " + std::to_string(count.done) + "/" + std::to_string(count.total);
      for (std::size_t columns = 1; columns <= 200; ++columns) {
        const std::string line = ProgressLine(status, count, columns);
        // Measured in columns, as a Chinese character takes three bytes but two columns. The sweep
        // starts at 1, so the unsigned `columns - 1` cannot wrap round.
        ASSERT_LE(DisplayColumns(line), columns - 1) << line << " @" << columns;
        if (columns >= larkspan::cli::kNarrowestBarLine) {
          EXPECT_TRUE(line.ends_with(counted)) << line;
          EXPECT_NE(line.find(" ["), std::string::npos) << line;
        }
      }
    }
  }
}

TEST(ProgressLineTest, TheFinalLineShowsTheCountWithoutABar) {
  EXPECT_EQ(FinalProgressLine("完成", ProgressCount{3000, 3000}), "完成 3000/3000");
  EXPECT_EQ(FinalProgressLine("完成", std::nullopt), "完成");
}

}  // namespace
