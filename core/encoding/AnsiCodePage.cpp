/*
 * Converts text between UTF-8 and the code page one character at a time, both ways resting on one
 * decoding table. Decoding reads that table directly; encoding uses a reverse table filled by
 * running the decoder over every code. In whole strings, input that cannot be converted becomes a
 * substitute and the walk goes on.
 */
#include "core/encoding/AnsiCodePage.h"

#include <array>
#include <cstdint>
#include <memory>

#include "core/encoding/GbkTable.h"
#include "core/encoding/Unicode.h"

namespace larkspan::core {
namespace {

char32_t SingleByteCharacter(unsigned char byte) {
  return byte < 0x80 ? byte : kGbkTable[byte - 0x80];
}

// 0 when the bytes are no character.
char32_t PairCharacter(unsigned lead, unsigned trail) {
  // Encoding tries arbitrary byte pairs here, so this check keeps the unsigned subtractions below
  // from wrapping and the index inside the table.
  if (lead < kGbkFirstLead || lead > kGbkLastLead || trail < kGbkFirstTrail ||
      trail > kGbkLastTrail)
    return 0;
  // The single bytes come first, then one row of trails per lead: the first lead with the first
  // trail is entry kGbkSingleBytes.
  return kGbkTable[kGbkSingleBytes + (lead - kGbkFirstLead) * kGbkTrailsPerLead +
                   (trail - kGbkFirstTrail)];
}

// What the table gives the other way, built once at first use: the byte classes and the
// encoding of each character. Encoding is built from decoding, so decoding what was encoded
// always gives the same character back.
struct EncodeTables {
  AnsiByteClasses byteClasses;
  std::array<std::uint16_t, 65536> encodeBmp{};  // 0: no representation

  EncodeTables() {
    for (unsigned lead = kGbkFirstLead; lead <= kGbkLastLead; ++lead) {
      for (unsigned trail = kGbkFirstTrail; trail <= kGbkLastTrail; ++trail) {
        if (PairCharacter(lead, trail) == 0) continue;
        byteClasses.lead[lead] = true;
        byteClasses.trail[trail] = true;
      }
    }
    // Lower codes first, so a character with two spellings encodes as the first one.
    for (unsigned code = 0xFFFF; code >= 0x80; --code) {
      char32_t character = code < 0x100 ? SingleByteCharacter(static_cast<unsigned char>(code))
                                        : PairCharacter(code >> 8, code & 0xFF);
      // Skips 0, which marks an unassigned code.
      if (character >= 0x80) encodeBmp[character] = static_cast<std::uint16_t>(code);
    }
  }
};

const EncodeTables& Tables() {
  // Built on the heap because the encoding array alone takes 128 KiB; initialization of a local
  // static is thread-safe.
  static const auto tables = std::make_unique<EncodeTables>();
  return *tables;
}

}  // namespace

const AnsiByteClasses& ByteClassesOfAnsi() {
  return Tables().byteClasses;
}

bool AppendAnsiChar(char32_t character, std::string& out) {
  if (character < 0x80) {
    out.push_back(static_cast<char>(character));
    return true;
  }
  if (character >= 0x10000) return false;
  std::uint16_t code = Tables().encodeBmp[character];
  if (code == 0) return false;
  // A pair goes out lead byte first: 0xB0A1 becomes 0xB0, 0xA1.
  if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
  return true;
}

std::size_t DecodeAnsiChar(std::string_view bytes, char32_t& character) {
  auto first = static_cast<unsigned char>(bytes[0]);
  // A table entry of 0 means "not a single byte", so the real NUL byte needs its own test.
  if (char32_t single = SingleByteCharacter(first); single != 0 || first == 0) {
    character = single;
    return 1;
  }
  if (bytes.size() < 2) return 0;
  char32_t paired = PairCharacter(first, static_cast<unsigned char>(bytes[1]));
  if (paired == 0) return 0;
  character = paired;
  return 2;
}

AnsiString AnsiFromUtf8(Utf8View text) {
  std::string_view utf8 = text.bytes();
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t character;
    std::size_t length = DecodeUtf8(utf8, character);
    // `character` is read only when decoding succeeded, and a failed append leaves `out`
    // untouched, so exactly one "?" is added.
    if (length == 0 || !AppendAnsiChar(character, out)) out.push_back('?');
    utf8.remove_prefix(length == 0 ? 1 : length);
  }
  return AnsiString(std::move(out));
}

Utf8String Utf8FromAnsi(AnsiView text) {
  std::string_view ansi = text.bytes();
  std::string out;
  out.reserve(ansi.size() * 3 / 2);
  while (!ansi.empty()) {
    char32_t character;
    std::size_t length = DecodeAnsiChar(ansi, character);
    AppendUtf8(length == 0 ? U'\uFFFD' : character, out);
    // Only the bad byte is skipped, so the byte after it is decoded afresh.
    ansi.remove_prefix(length == 0 ? 1 : length);
  }
  return Utf8String(std::move(out));
}

}  // namespace larkspan::core
