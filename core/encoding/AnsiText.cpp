#include "core/encoding/AnsiText.h"

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/AsciiCase.h"

namespace larkspan::core {
namespace {

// The first of the positions that `nextCandidate(from)` yields, from `from` on, that is
// where a character starts: candidates come from a plain byte search, and the character
// walk advances only as far as each candidate, so the whole search stays linear.
template <typename NextCandidate>
std::size_t FirstCandidateOnBoundary(std::string_view text, std::size_t from,
                                     NextCandidate nextCandidate) {
  const AnsiCharacters characters;
  std::size_t boundary = from;
  for (std::size_t candidate = nextCandidate(from); candidate != std::string_view::npos;
       candidate = nextCandidate(boundary)) {
    while (boundary < candidate) boundary += characters.LengthAt(text, boundary);
    if (boundary == candidate) return candidate;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t FindOnCharacterBoundary(std::string_view text, std::string_view needle,
                                    std::size_t from) {
  return FirstCandidateOnBoundary(text, from,
                                  [&](std::size_t at) { return text.find(needle, at); });
}

bool ContainsKeyword(std::string_view keyword, std::string_view line) {
  // The keyword is ASCII: a match that starts on a boundary lies on boundaries throughout,
  // because no byte of it can be a lead byte.
  return FirstCandidateOnBoundary(line, 0, [&](std::size_t at) {
           return FindIgnoringAsciiCase(line, keyword, at);
         }) != std::string_view::npos;
}

std::string_view TrimControlAndBlank(std::string_view text) {
  auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  const AnsiCharacters characters;
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + characters.LengthAt(text, end);
    if (next > maxBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

std::size_t FindLastAnsiChar(std::string_view text, char c) {
  const AnsiCharacters characters;
  std::size_t found = std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); at += characters.LengthAt(text, at)) {
    if (text[at] == c) found = at;
  }
  return found;
}

}  // namespace larkspan::core
