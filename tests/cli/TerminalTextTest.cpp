#include "TerminalText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using larkspan::cli::DisplayColumns;
using larkspan::cli::FittingStart;
using larkspan::cli::WrapToColumns;
using Lines = std::vector<std::string>;

TEST(TerminalTextTest, CountsDisplayColumns) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"abc", 3},        {"完成", 4}, {"正在转换脚本物品 [#] 1/2", 16 + 8},
      {"✔ —", 3},         // narrow symbols
      {"e\u0301", 1},     // a combining accent
      {"\x1b", 0},        // a control character
      {"\xff\xfe", 2},    // bytes that are no UTF-8
      {"\U0001F600", 2},  // an emoji
      {"ｈｉ", 4},        // fullwidth Latin letters
      {"\U00020000", 2},  // beyond the basic plane
  };
  for (const auto& [text, columns] : cases) EXPECT_EQ(DisplayColumns(text), columns) << text;
}

TEST(TerminalTextTest, FitsAStartWithoutCuttingACharacter) {
  EXPECT_EQ(FittingStart("完成abc", 3), "完");
  EXPECT_EQ(FittingStart("完成abc", 4), "完成");
  EXPECT_EQ(FittingStart("完成abc", 5), "完成a");
  EXPECT_EQ(FittingStart("abc", 10), "abc");
  EXPECT_EQ(FittingStart("完成", 1), "");
}

TEST(TerminalTextTest, WrapsAtSpacesAndBetweenChineseCharacters) {
  struct Case {
    std::string text;
    std::size_t width;
    std::size_t indent;
    Lines expected;
  };
  const Case cases[] = {
      {"aaa bbb ccc", 7, 0, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc ddd", 9, 2, {"aaa bbb", "  ccc ddd"}},
      {"abcdefghij", 4, 0, {"abcd", "efgh", "ij"}},
      {"a\n\nb", 10, 0, {"a", "", "b"}},
      {"这是一个很长的句子，要换行。", 10, 0, {"这是一个很", "长的句子，", "要换行。"}},
      // A comma never starts a line: the break goes one character back.
      {"一二三四，五", 8, 0, {"一二三", "四，五"}},
      // A word beside Chinese characters may start the next line, a sign stays by its word.
      {"完成此Envir目录上的转换", 10, 0, {"完成此", "Envir目录", "上的转换"}},
      {"找不到'特效'", 8, 0, {"找不", "到'特效'"}},
      // An option beside Chinese text stays whole.
      {"见 --again 和 --resume", 12, 0, {"见 --again", "和 --resume"}},
      {"short", 80, 4, {"short"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapToColumns(c.text, c.width, c.indent), c.expected) << c.text << " @" << c.width;
  }
}

}  // namespace
