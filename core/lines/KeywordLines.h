// Which lines of a text mention one of a few keywords, in any letter case: each keyword is
// searched once over the whole text, not on every line again. Only for text kept in the code
// page, whose lines are their working form.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "core/encoding/AsciiCase.h"

namespace larkspan::core {

class KeywordLines {
 public:
  static constexpr std::size_t kMostKeywords = 3;

  // At most kMostKeywords keywords, none of which holds a line break.
  KeywordLines(std::string_view contents, std::initializer_list<std::string_view> keywords);

  // Whether `line`, a view into the contents after the lines asked about before, mentions one
  // of the keywords.
  bool Mentions(std::string_view line);

 private:
  static constexpr std::size_t kNotSearched = std::string_view::npos - 1;
  struct Keyword {
    CaseBlindSearch search{std::string_view(), std::string_view()};
    std::size_t next = kNotSearched;  // where it was found last
  };

  std::string_view contents_;
  std::array<Keyword, kMostKeywords> keywords_;
  std::size_t count_ = 0;
};

}  // namespace larkspan::core
