#include "core/lines/KeywordLines.h"

#include <stdexcept>

namespace larkspan::core {
KeywordLines::KeywordLines(std::string_view contents,
                           std::initializer_list<std::string_view> keywords)
    : contents_(contents) {
  if (keywords.size() > kMostKeywords) throw std::length_error("too many keywords");
  for (std::string_view keyword : keywords) {
    keywords_[count_++].search = CaseBlindSearch(contents, keyword);
  }
}

bool KeywordLines::Mentions(std::string_view line) {
  const auto start = static_cast<std::size_t>(line.data() - contents_.data());
  const std::size_t end = start + line.size();
  for (std::size_t i = 0; i < count_; ++i) {
    Keyword& keyword = keywords_[i];
    // The place found before stands while the lines have not passed it.
    if (keyword.next == kNotSearched ||
        (keyword.next != std::string_view::npos && keyword.next < start)) {
      keyword.next = keyword.search.Next(start);
    }
    // A keyword holds no line break: one that starts in the line ends in it.
    if (keyword.next < end) return true;
  }
  return false;
}

}  // namespace larkspan::core
