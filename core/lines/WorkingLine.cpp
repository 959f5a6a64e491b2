/*
 * Turns a stored line into ANSI code page bytes and turns a changed line back into its stored
 * encoding. ToWorkingForm decodes UTF-8 or UTF-16 character by character into a WorkingLine, and
 * FromWorkingForm walks the changed text and encodes it again. What the code page cannot hold
 * travels beside the text: a placeholder byte marks the spot and the stored bytes queue up in
 * `unmapped`, so the two calls must use the same encoding and the same list. Lines already in ANSI
 * pass straight through both ways. For output that is never converted back, ForAnsiOutput and
 * AnsiLinesOf put "?" where a placeholder stands.
 */
#include "core/lines/WorkingLine.h"

#include <algorithm>

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/Unicode.h"
#include "core/encoding/Utf16.h"

namespace larkspan::core {
namespace {

// Tries the code page first and falls back to a placeholder plus the stored bytes. The bytes are
// kept rather than the decoded character, so that FromWorkingForm can paste them back without
// encoding anything.
void AddCharacter(char32_t character, std::string_view storedBytes, WorkingLine& line) {
  if (AppendAnsiChar(character, line.text)) return;
  line.text.push_back(kUnmappedPlaceholder);
  line.unmapped.emplace_back(storedBytes);
}

// For bytes that give no character to look up in the code page. The placeholder and the list entry
// are pushed together, because FromWorkingForm pairs them by position alone: one without the other
// would shift every later character of the line onto the wrong placeholder.
void AddUnmapped(std::string_view storedBytes, WorkingLine& line) {
  line.text.push_back(kUnmappedPlaceholder);
  line.unmapped.emplace_back(storedBytes);
}

// Walks the line by the length the decoder reports, where 0 means that no character starts here.
// The bytes 41 FF 42 become "A", a placeholder and "B", with the single byte FF waiting in
// `unmapped`.
void WorkingFromUtf8(std::string_view stored, WorkingLine& line) {
  for (std::size_t at = 0; at < stored.size();) {
    char32_t character;
    std::size_t length = DecodeUtf8(stored.substr(at), character);
    if (length == 0) {
      // Just one byte is set aside, so decoding starts again at the very next byte and a valid
      // character after a bad byte is still found. The step of one also keeps the loop moving when
      // the length is 0.
      AddUnmapped(stored.substr(at, 1), line);
      ++at;
    } else {
      AddCharacter(character, stored.substr(at, length), line);
      at += length;
    }
  }
}

// Works like WorkingFromUtf8, except that a length of 0 ends the line instead of skipping a byte:
// stepping on by one byte would split every later code unit in the middle.
void WorkingFromUtf16(std::string_view stored, bool bigEndian, WorkingLine& line) {
  for (std::size_t at = 0; at < stored.size();) {
    char32_t character;
    std::size_t length = DecodeUtf16(stored.substr(at), bigEndian, character);
    if (length == 0) {
      // Whatever is left goes into one entry behind one placeholder, so even a line with an odd
      // number of bytes gets its last byte back.
      AddUnmapped(stored.substr(at), line);  // half a code unit
      break;
    }
    // A proper pair decodes to a character above U+FFFF, so a surrogate here is one without its
    // partner. It is no character to convert, and its stored bytes are kept as they are: the units
    // D800 0041 become a placeholder followed by "A".
    if (IsSurrogate(character)) {
      AddUnmapped(stored.substr(at, length), line);
    } else {
      AddCharacter(character, stored.substr(at, length), line);
    }
    at += length;
  }
}

}  // namespace

// The result is a view, not a copy. For ANSI it points into `stored`, otherwise into
// `scratch.text`, so it lasts only as long as that string stays unchanged; the next call with the
// same scratch overwrites it. `stored` must not itself be a view of `scratch.text`, which is
// cleared before `stored` is read.
std::string_view ToWorkingForm(std::string_view stored, TextEncoding encoding,
                               WorkingLine& scratch) {
  // The scratch is left untouched here and may still hold the list of an earlier line. That does
  // no harm in FromWorkingForm, which returns for ANSI before it looks at the list.
  if (encoding == TextEncoding::Ansi) return stored;
  // Both parts are emptied together. An entry left from the previous line would be handed to the
  // first placeholder of this one.
  scratch.text.clear();
  scratch.unmapped.clear();
  if (encoding == TextEncoding::Utf8) {
    WorkingFromUtf8(stored, scratch);
  } else {
    // Everything that is neither ANSI nor UTF-8 is read as UTF-16, little-endian unless the
    // encoding is Utf16BE. FromWorkingForm makes the same choice, and the two have to stay in
    // step.
    WorkingFromUtf16(stored, encoding == TextEncoding::Utf16BE, scratch);
  }
  return scratch.text;
}

// Rebuilds the line from left to right, taking the next entry of `unmapped` at each placeholder
// and encoding the other characters anew. Entries are matched by order, not by place in the text:
// if a change removed the first of two placeholders, the second would receive the first one's
// bytes. Entries left over at the end are dropped.
std::string FromWorkingForm(std::string_view working, TextEncoding encoding,
                            const std::vector<std::string>& unmapped) {
  if (encoding == TextEncoding::Ansi) return std::string(working);
  bool bigEndian = encoding == TextEncoding::Utf16BE;
  std::string stored;
  // An estimate based on two-byte characters, which take three bytes in UTF-8 and two in UTF-16:
  // 100 working bytes reserve 158 or 108. It is no limit; 100 ASCII characters need 200 bytes in
  // UTF-16, and the string then grows by itself.
  stored.reserve(working.size() * (encoding == TextEncoding::Utf8 ? 3 : 2) / 2 + 8);
  auto append = [&](char32_t character) {
    if (encoding == TextEncoding::Utf8) {
      AppendUtf8(character, stored);
    } else {
      AppendUtf16(character, bigEndian, stored);
    }
  };
  std::size_t nextUnmapped = 0;
  while (!working.empty()) {
    // Tested before decoding, since the placeholder only marks a spot and the code page knows
    // nothing of the bytes it stands for.
    if (working.front() == kUnmappedPlaceholder) {
      if (nextUnmapped < unmapped.size()) {
        stored += unmapped[nextUnmapped++];
      } else {
        // More placeholders than entries: there are no stored bytes to give back, so a question
        // mark is written in the target encoding.
        append(U'?');
      }
      working.remove_prefix(1);
      continue;
    }
    char32_t character;
    std::size_t length = DecodeAnsiChar(working, character);
    // `character` is used only when the decoder reported a length. A byte that cannot be decoded
    // becomes "?" and is stepped over alone, so the loop ends for any input.
    append(length == 0 ? U'?' : character);
    working.remove_prefix(length == 0 ? 1 : length);
  }
  return stored;
}

// One-way: the "?" written here can no longer be told from a question mark of the line itself, so
// the result must not go to FromWorkingForm.
AnsiString ForAnsiOutput(std::string_view working, TextEncoding encoding) {
  std::string shown(working);
  // An ANSI line was never given placeholders. A byte of that value in it belongs to the line and
  // has to stay.
  if (encoding != TextEncoding::Ansi)
    std::replace(shown.begin(), shown.end(), kUnmappedPlaceholder, '?');
  return AnsiString(std::move(shown));
}

std::vector<AnsiString> AnsiLinesOf(const LineList& list) {
  std::vector<AnsiString> lines;
  lines.reserve(list.lines.size());
  // One scratch serves all lines. This works because ForAnsiOutput copies the text into its own
  // string before the next round clears the scratch; storing the views from ToWorkingForm instead
  // would leave them pointing at overwritten text.
  WorkingLine scratch;
  for (const std::string& line : list.lines) {
    lines.push_back(ForAnsiOutput(ToWorkingForm(line, list.encoding, scratch), list.encoding));
  }
  return lines;
}

}  // namespace larkspan::core
