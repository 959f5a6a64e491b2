#include "core/encoding/AsciiCase.h"

#include <algorithm>
#include <cstring>

namespace larkspan::core {

std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from) {
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  if (haystack.size() < needle.size()) return std::string_view::npos;
  // The places of the first byte, in either case, are found by the library's fast byte search:
  // every line of every script is searched for a keyword or two.
  const std::size_t last = haystack.size() - needle.size();
  auto nextOf = [&](char c, std::size_t at) {
    if (at > last) return std::string_view::npos;
    const void* found = std::memchr(haystack.data() + at, c, last - at + 1);
    return found == nullptr
               ? std::string_view::npos
               : static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data());
  };
  const char upper = AsciiUpper(needle.front());
  const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper - 'A' + 'a') : upper;
  std::size_t nextUpper = nextOf(upper, from);
  std::size_t nextLower = lower == upper ? std::string_view::npos : nextOf(lower, from);
  for (;;) {
    const std::size_t at = std::min(nextUpper, nextLower);
    if (at == std::string_view::npos) return at;
    if (EqualsIgnoringAsciiCase(haystack.substr(at + 1, needle.size() - 1), needle.substr(1)))
      return at;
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
