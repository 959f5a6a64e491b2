// The field helpers against what their algorithms promise, on any bytes.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/AnsiText.h"
#include "core/lines/ScriptFields.h"

namespace {

using namespace larkspan::core;

// Aborting works in builds with NDEBUG too, and libFuzzer keeps the input of a process that
// aborts.
void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsSeparator(char c, std::string_view separators) {
  return separators.find(c) != std::string_view::npos;
}

// Where characters start, walked here on its own from the code page's byte classes.
std::vector<bool> CharacterStarts(std::string_view text) {
  // One entry more than the text, so that the end can be looked up like any other position.
  std::vector<bool> starts(text.size() + 1, false);
  for (std::size_t at = 0; at < text.size();) {
    starts[at] = true;
    auto byte = static_cast<unsigned char>(text[at]);
    const AnsiByteClasses& classes = ByteClassesOfAnsi();
    // A lead byte pairs up only with a valid trail byte inside the text; otherwise, as at the very
    // end, it counts as one character. In code pages such as GBK a trail byte can have the value
    // of an ASCII letter or bracket.
    bool pair = byte >= 0x80 && classes.lead[byte] && at + 1 < text.size() &&
                classes.trail[static_cast<unsigned char>(text[at + 1])];
    at += pair ? 2 : 1;
  }
  starts[text.size()] = true;
  return starts;
}

// The first match at or after `from` that begins on a character start. A match on a trail byte is
// passed over and the search goes on one byte later, so overlapping matches are not lost.
std::size_t FindOnStart(std::string_view text, std::string_view needle, std::size_t from,
                        const std::vector<bool>& starts) {
  for (std::size_t at = text.find(needle, from); at != std::string_view::npos;
       at = text.find(needle, at + 1)) {
    if (starts[at]) return at;
  }
  return std::string_view::npos;
}

void CheckSplitField(std::string_view source, std::string_view separators) {
  auto [field, rest] = SplitField(source, separators);
  // Too long a source is refused whole, with the same result as an empty one.
  if (source.size() >= kSplitFieldSourceLimit || source.empty()) {
    Check(field.empty() && rest.empty());
    return;
  }
  std::vector<bool> starts = CharacterStarts(source);
  std::size_t start = 0;
  while (start < source.size() && IsSeparator(source[start], separators)) ++start;
  // substr stops at the end of the source, so a field that is too long fails by its length.
  Check(source.substr(start, field.size()) == field);
  for (std::size_t at = start; at < start + field.size(); ++at) {
    // A separator's byte value inside the field is allowed when it is the second half of a pair.
    Check(!(starts[at] && IsSeparator(source[at], separators)));
  }
  std::size_t afterField = start + field.size();
  if (afterField == source.size()) {
    Check(rest.empty());
  } else {
    // Only one separator goes with the field. If a comma separates, ",a,,b" gives start 1, field
    // "a", afterField 2 and rest ",b".
    Check(starts[afterField] && IsSeparator(source[afterField], separators));
    Check(source.substr(afterField + 1) == rest);
  }
}

void CheckExtractBetween(std::string_view source, std::string_view opening,
                         std::string_view closing) {
  auto [rest, inner] = ExtractBetween(source, opening, closing);
  std::vector<bool> starts = CharacterStarts(source);
  std::size_t open = FindOnStart(source, opening, 0, starts);
  if (open == std::string_view::npos) {
    Check(rest.empty() && inner.empty());
    return;
  }
  std::size_t afterOpening = open + opening.size();
  // A closing mark before the opening one does not count. With "<ItemShow:" and ">",
  // "a<ItemShow:7>b" gives open 1, afterOpening 11, close 12, inner "7" and rest "b".
  std::size_t close = FindOnStart(source, closing, afterOpening, starts);
  if (close == std::string_view::npos) {
    // Without a closing mark the rest still begins with the opening mark, which tells this case
    // from a missing opening.
    Check(inner.empty() && rest == source.substr(open));
  } else {
    Check(inner == source.substr(afterOpening, close - afterOpening));
    Check(rest == source.substr(close + closing.size()));
  }
}

void CheckParseIntDef(std::string_view text) {
  std::int32_t a = ParseIntDef(text, 12345);
  std::int32_t b = ParseIntDef(text, -54321);
  // Two different defaults show whether the text was read: a number from the text is the same both
  // times.
  if (a != b) {
    Check(a == 12345 && b == -54321);  // only the default differs
    return;
  }
  // A plain decimal that fits 64 bits reads as its low 32 bits.
  std::string_view digits = text;
  bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  // Other notations, blanks and a second sign are left unchecked from here on.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return;
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc() || end != digits.data() + digits.size()) return;
  // The negative side reaches one further: 9223372036854775808 passes only with a minus.
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return;
  // Negated as unsigned, where wrapping is defined. "-1" becomes all one bits, whose low 32 bits
  // read as -1; "4294967297" reads as 1.
  std::uint64_t value = negative ? ~magnitude + 1 : magnitude;
  Check(a == static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

void CheckParseInt32(std::string_view text) {
  std::optional<std::int32_t> whole = ParseInt32(text);
  // Asked with two defaults, so that a default which happens to equal the number cannot pass for
  // agreement.
  if (whole) Check(ParseIntDef(text, 0) == *whole && ParseIntDef(text, 1) == *whole);
  // A plain decimal number is whole exactly when it lies within 32 bits.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
      text.size() > 18) {
    // Up to 18 digits always fit 64 bits, so the conversion below cannot overflow. Signs are left
    // out, so only the upper bound matters: 2147483647 must be accepted and 2147483648 refused.
    return;
  }
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  Check(whole.has_value() == (value <= INT32_MAX));
}

void CheckContainsKeyword(std::string_view line) {
  // Upper-case the ASCII letters that stand as characters of their own, then search.
  std::vector<bool> starts = CharacterStarts(line);
  std::string upper(line);
  for (std::size_t at = 0; at < upper.size(); ++at) {
    // A trail byte in the range a to z belongs to another character and stays. The length does not
    // change, so `starts` fits `upper` as well.
    if (starts[at] && upper[at] >= 'a' && upper[at] <= 'z') upper[at] = upper[at] - 'a' + 'A';
  }
  for (std::string_view keyword : {"ITEMSHOW", "SOCKETABLEITEM", "STDMODEFUNC"}) {
    // Comparing both answers catches a missed keyword as well as one found across a character's
    // halves.
    Check(ContainsKeyword(keyword, line) ==
          (FindOnStart(upper, keyword, 0, starts) != std::string_view::npos));
  }
}

}  // namespace

// Every check gets the whole input and none depends on another, so one input exercises all the
// helpers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckSplitField(input, kFieldSeparators);
  CheckSplitField(input, kWordSeparators);
  CheckSplitField(input, kTagSeparator);
  CheckExtractBetween(input, "<ItemShow:", ">");
  CheckExtractBetween(input, "[@X", "]");
  CheckParseIntDef(input);
  CheckParseInt32(input);
  CheckContainsKeyword(input);
  return 0;
}
