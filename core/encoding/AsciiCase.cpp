#include "core/encoding/AsciiCase.h"

#include <algorithm>
#include <cstring>

namespace larkspan::core {

namespace {

// The place in `needle` of the byte least common in script text: a letter rare in English,
// or a mark other than a space or a digit.
std::size_t LeastCommonByteOf(std::string_view needle) {
  static constexpr std::string_view kLettersByFrequency = "ETAOINSRHLDCUMFPGWYBVKXJQZ";
  auto rank = [](char c) -> std::size_t {
    const char upper = AsciiUpper(c);
    if (upper >= 'A' && upper <= 'Z') return kLettersByFrequency.find(upper) + 1;
    if (c == ' ' || (c >= '0' && c <= '9')) return 0;
    return kLettersByFrequency.size() + 1;
  };
  std::size_t best = 0;
  for (std::size_t at = 1; at < needle.size(); ++at) {
    if (rank(needle[at]) > rank(needle[best])) best = at;
  }
  return best;
}

}  // namespace

std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from) {
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  if (haystack.size() < needle.size() || from > haystack.size() - needle.size()) {
    return std::string_view::npos;
  }
  // The places of one byte of the needle, the one least common in text, in either case, are
  // found by the library's fast byte search: every script is searched for keywords.
  const std::size_t anchor = LeastCommonByteOf(needle);
  const std::size_t last = haystack.size() - needle.size() + anchor;
  auto nextOf = [&](char c, std::size_t at) {
    if (at > last) return std::string_view::npos;
    const void* found = std::memchr(haystack.data() + at, c, last - at + 1);
    return found == nullptr
               ? std::string_view::npos
               : static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data());
  };
  const char upper = AsciiUpper(needle[anchor]);
  const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper - 'A' + 'a') : upper;
  std::size_t nextUpper = nextOf(upper, from + anchor);
  std::size_t nextLower = lower == upper ? std::string_view::npos : nextOf(lower, from + anchor);
  for (;;) {
    const std::size_t at = std::min(nextUpper, nextLower);
    if (at == std::string_view::npos) return at;
    if (EqualsIgnoringAsciiCase(haystack.substr(at - anchor, needle.size()), needle)) {
      return at - anchor;
    }
    if (at == nextUpper) {
      nextUpper = nextOf(upper, at + 1);
    } else {
      nextLower = nextOf(lower, at + 1);
    }
  }
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace larkspan::core
