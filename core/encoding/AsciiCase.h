// Letter case of the ASCII letters only, for names that are plain ASCII (fixed file names,
// extensions, keywords). Text that may hold two-byte characters goes through AnsiText.h.
#pragma once

#include <cstddef>
#include <string_view>

namespace larkspan::core {

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The first position at or after `from` where `needle` occurs byte by byte in `haystack`,
// ignoring the case of ASCII letters, or npos. Character boundaries are not considered.
std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from = 0);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// FindIgnoringAsciiCase for one needle in one text, again and again from later places: each
// byte of the text is searched once over all the calls. The text and the needle must outlive
// the search.
class CaseBlindSearch {
 public:
  CaseBlindSearch(std::string_view haystack, std::string_view needle);
  // The first place at or after `from`, which is no earlier than in the call before, or npos.
  std::size_t Next(std::size_t from);

 private:
  // One case of the needle's least common byte, and where it was found last.
  struct Case {
    char byte = 0;
    bool searched = false;
    std::size_t found = 0;
  };
  std::size_t PlaceOf(Case& of, std::size_t at) const;

  std::string_view haystack_;
  std::string_view needle_;
  std::size_t anchor_ = 0;  // the place of that byte in the needle
  std::size_t last_ = 0;    // the last place of it in the text where the needle would fit
  Case cases_[2];
  int caseCount_ = 1;
};

}  // namespace larkspan::core
