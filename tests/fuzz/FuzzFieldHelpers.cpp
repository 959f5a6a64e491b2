// The field helpers against what their algorithms promise, on any bytes.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/AsciiCase.h"
#include "text/HUtil32.h"

namespace {

using namespace larkspan::text;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsSeparator(char c, std::string_view separators) {
  return separators.find(c) != std::string_view::npos;
}

void CheckSplitField(std::string_view source, std::string_view separators) {
  auto [field, rest] = SplitField(source, separators);
  if (source.size() >= kSplitFieldSourceLimit || source.empty()) {
    Check(field.empty() && rest.empty());
    return;
  }
  for (char c : field) Check(!IsSeparator(c, separators));
  std::size_t start = 0;
  while (start < source.size() && IsSeparator(source[start], separators)) ++start;
  Check(source.substr(start, field.size()) == field);
  std::size_t afterField = start + field.size();
  if (afterField == source.size()) {
    Check(rest.empty());
  } else {
    Check(IsSeparator(source[afterField], separators));
    Check(source.substr(afterField + 1) == rest);
  }
}

void CheckExtractBetween(std::string_view source, std::string_view opening,
                         std::string_view closing) {
  auto [rest, inner] = ExtractBetween(source, opening, closing);
  std::size_t open = source.find(opening);
  if (open == std::string_view::npos) {
    Check(rest.empty() && inner.empty());
    return;
  }
  std::string_view after = source.substr(open + opening.size());
  std::size_t close = after.find(closing);
  if (close == std::string_view::npos) {
    Check(inner.empty() && rest == source.substr(open));
  } else {
    Check(inner == after.substr(0, close) && inner.find(closing) == std::string_view::npos);
    Check(rest == after.substr(close + closing.size()));
  }
}

void CheckParseIntDef(std::string_view text) {
  std::int32_t a = ParseIntDef(text, 12345);
  std::int32_t b = ParseIntDef(text, -54321);
  if (a != b) {
    Check(a == 12345 && b == -54321);  // only the default differs
    return;
  }
  // A plain decimal that fits 64 bits reads as its low 32 bits.
  std::string_view digits = text;
  bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return;
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc() || end != digits.data() + digits.size()) return;
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return;
  std::uint64_t value = negative ? ~magnitude + 1 : magnitude;
  Check(a == static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

void CheckContainsKeyword(std::string_view line) {
  std::string upper(line);
  for (char& c : upper) c = AsciiUpper(c);
  for (std::string_view keyword : {"ITEMSHOW", "SOCKETABLEITEM", "STDMODEFUNC"}) {
    Check(ContainsKeyword(keyword, line) == (upper.find(keyword) != std::string::npos));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckSplitField(input, kFieldSeparators);
  CheckSplitField(input, kWordSeparators);
  CheckSplitField(input, kTagSeparator);
  CheckExtractBetween(input, "<ItemShow:", ">");
  CheckExtractBetween(input, "[@X", "]");
  CheckParseIntDef(input);
  CheckContainsKeyword(input);
  return 0;
}
