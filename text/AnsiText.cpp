#include "AnsiText.h"

#include "AnsiCodePage.h"

namespace larkspan::text {
namespace {

// The length of the character at the start of `text`; a byte that starts no valid
// character counts as one.
std::size_t CharacterLength(std::string_view text) {
  char32_t ignored;
  std::size_t length = DecodeAnsiChar(text, ignored);
  return length == 0 ? 1 : length;
}

}  // namespace

std::string_view TrimControlAndBlank(std::string_view text) {
  auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + CharacterLength(text.substr(end));
    if (next > maxBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

std::size_t FindLastAnsiChar(std::string_view text, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); at += CharacterLength(text.substr(at))) {
    if (text[at] == c) found = at;
  }
  return found;
}

}  // namespace larkspan::text
