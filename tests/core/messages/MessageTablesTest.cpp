// The tables that word the messages: complete, and alike in what each row takes.
#include "core/messages/MessageTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace larkspan::core {
namespace {

// The values a text takes, "{}" by "{}"; a brace that opens no "{}" is a fault of the row.
std::vector<std::string> PlaceholdersOf(std::string_view text) {
  std::vector<std::string> placeholders;
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at)) {
    std::size_t end = text.find('}', at);
    placeholders.emplace_back(text.substr(at, end == std::string_view::npos ? 1 : end - at + 1));
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return placeholders;
}

TEST(MessageTables, EveryIdHasTextInBothLanguagesTakingTheSameValues) {
  ASSERT_TRUE(HoldsEveryIdInOrder(EnglishMessages()));
  ASSERT_TRUE(HoldsEveryIdInOrder(ChineseMessages()));
  for (std::size_t i = 0; i < kMessageIdCount; ++i) {
    const std::string_view english = EnglishMessages()[i].text;
    const std::string_view chinese = ChineseMessages()[i].text;
    SCOPED_TRACE(std::string(english));
    EXPECT_FALSE(chinese.empty());
    EXPECT_EQ(PlaceholdersOf(english), PlaceholdersOf(chinese));
    for (const std::string& placeholder : PlaceholdersOf(english)) EXPECT_EQ(placeholder, "{}");
  }
}

TEST(MessageTables, ATableWithARowMissingOrOutOfPlaceIsRefused) {
  MessageTable table = EnglishMessages();
  table.back() = {};
  EXPECT_FALSE(HoldsEveryIdInOrder(table));

  table = EnglishMessages();
  std::swap(table[1], table[2]);
  EXPECT_FALSE(HoldsEveryIdInOrder(table));

  table = ChineseMessages();
  table[3].text = {};
  EXPECT_FALSE(HoldsEveryIdInOrder(table));
}

// A row copied from the English table would pass the checks above and still leave a Chinese
// message half English.
TEST(MessageTables, NoChineseRowIsTheEnglishOne) {
  for (std::size_t i = 0; i < kMessageIdCount; ++i) {
    EXPECT_NE(ChineseMessages()[i].text, EnglishMessages()[i].text) << EnglishMessages()[i].text;
  }
}

}  // namespace
}  // namespace larkspan::core
