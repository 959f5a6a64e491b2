#include "core/encoding/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace larkspan::core {

namespace {

// How common each byte is in script text, from 0 up: spaces and digits most, then the letters
// as common in English, then every other mark.
constexpr std::array<unsigned char, 256> kCommonness = [] {
  std::array<unsigned char, 256> commonness{};
  constexpr std::string_view kLettersByFrequency = "ZQJXKVBYWGPFMUCDLHRSNIOATE";
  for (unsigned char& rank : commonness) rank = 0;
  for (std::size_t at = 0; at < kLettersByFrequency.size(); ++at) {
    const auto letter = static_cast<unsigned char>(kLettersByFrequency[at]);
    commonness[letter] = commonness[letter + ('a' - 'A')] = static_cast<unsigned char>(at + 1);
  }
  commonness[' '] = 100;
  for (char digit = '0'; digit <= '9'; ++digit) commonness[static_cast<unsigned char>(digit)] = 100;
  return commonness;
}();

// The place in `needle` of its least common byte.
std::size_t LeastCommonByteOf(std::string_view needle) {
  std::size_t best = 0;
  for (std::size_t at = 1; at < needle.size(); ++at) {
    if (kCommonness[static_cast<unsigned char>(needle[at])] <
        kCommonness[static_cast<unsigned char>(needle[best])]) {
      best = at;
    }
  }
  return best;
}

}  // namespace

CaseBlindSearch::CaseBlindSearch(std::string_view haystack, std::string_view needle)
    : haystack_(haystack), needle_(needle) {
  if (needle.empty() || haystack.size() < needle.size()) return;
  anchor_ = LeastCommonByteOf(needle);
  last_ = haystack.size() - needle.size() + anchor_;
  const char upper = AsciiUpper(needle[anchor_]);
  const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper - 'A' + 'a') : upper;
  cases_[0].byte = upper;
  cases_[1].byte = lower;
  caseCount_ = lower == upper ? 1 : 2;
}

std::size_t CaseBlindSearch::PlaceOf(Case& of, std::size_t at) const {
  // The place found before stands while it is not passed: each byte is searched once.
  if (of.searched && (of.found == std::string_view::npos || of.found >= at)) return of.found;
  of.searched = true;
  of.found = std::string_view::npos;
  if (at <= last_) {
    const void* found = std::memchr(haystack_.data() + at, of.byte, last_ - at + 1);
    if (found != nullptr) {
      of.found = static_cast<std::size_t>(static_cast<const char*>(found) - haystack_.data());
    }
  }
  return of.found;
}

std::size_t CaseBlindSearch::Next(std::size_t from) {
  if (needle_.empty()) return from <= haystack_.size() ? from : std::string_view::npos;
  if (haystack_.size() < needle_.size() || from > haystack_.size() - needle_.size()) {
    return std::string_view::npos;
  }
  std::size_t at = from + anchor_;
  for (;;) {
    std::size_t candidate = PlaceOf(cases_[0], at);
    if (caseCount_ == 2) candidate = std::min(candidate, PlaceOf(cases_[1], at));
    if (candidate == std::string_view::npos) return candidate;
    if (EqualsIgnoringAsciiCase(haystack_.substr(candidate - anchor_, needle_.size()), needle_)) {
      return candidate - anchor_;
    }
    at = candidate + 1;
  }
}

std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view needle,
                                  std::size_t from) {
  // One case of the searched letter may be absent from a long text (a line of thousands of
  // tags): searched in growing stretches, a find costs what lies before it, not the whole
  // rest of the text, and a caller that finds one tag after the other stays linear.
  std::size_t stretch = 4096;
  for (std::size_t start = from; !needle.empty() && start < haystack.size(); stretch *= 2) {
    if (haystack.size() - start <= stretch + needle.size()) break;
    const std::size_t end = start + stretch + needle.size();
    const std::size_t found = CaseBlindSearch(haystack.substr(0, end), needle).Next(start);
    if (found != std::string_view::npos) return found;
    // A match from here on does not lie whole in the stretch just searched.
    start = end - needle.size() + 1;
    from = start;
  }
  return CaseBlindSearch(haystack, needle).Next(from);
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
