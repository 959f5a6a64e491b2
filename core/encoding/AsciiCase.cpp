/*
 * Folds only a-z while searching and comparing bytes; the search filters positions by their first
 * byte and leaves the rest of each match to the comparison.
 */
#include "core/encoding/AsciiCase.h"

namespace larkspan::core {

std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from) {
  // An empty needle matches at `from` itself, the end included; returning here also keeps
  // `needle.front()` below defined.
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  if (haystack.size() < needle.size()) return std::string_view::npos;
  char first = AsciiUpper(needle.front());
  for (std::size_t at = from; at + needle.size() <= haystack.size(); ++at) {
    if (AsciiUpper(haystack[at]) != first) continue;
    if (EqualsIgnoringAsciiCase(haystack.substr(at + 1, needle.size() - 1), needle.substr(1)))
      return at;
  }
  return std::string_view::npos;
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
