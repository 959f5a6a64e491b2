#include "core/encoding/AnsiCodePage.h"

#include <array>
#include <cstdint>
#include <memory>

#include "core/encoding/Unicode.h"
#include "core/encoding/platform/NativeCodePage.h"

namespace larkspan::core {
namespace {

constexpr unsigned char kPlaceholderByte = static_cast<unsigned char>(kUnmappedPlaceholder);

// Every character of a double-byte code page, in both directions. Encoding is built from
// decoding, so decoding what was encoded always gives the same character back.
struct CodePageTables {
  std::array<char32_t, 256> single{};  // 0: not a character by itself
  AnsiByteClasses byteClasses;
  std::array<char32_t, 65536> pair{};            // by lead << 8 | trail; 0: not a character
  std::array<std::uint16_t, 65536> encodeBmp{};  // 0: no representation

  CodePageTables() {
    for (unsigned b = 0; b < 0x80; ++b) single[b] = b;
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
      if (lead == kPlaceholderByte) continue;
      unsigned char one[1] = {static_cast<unsigned char>(lead)};
      char32_t character;
      if (platform::DecodeAnsiSequence(one, 1, character)) {
        single[lead] = character;
        continue;
      }
      for (unsigned trail = 0x40; trail < 0x100; ++trail) {
        unsigned char two[2] = {static_cast<unsigned char>(lead),
                                static_cast<unsigned char>(trail)};
        if (platform::DecodeAnsiSequence(two, 2, character)) {
          pair[lead << 8 | trail] = character;
          byteClasses.lead[lead] = true;
          byteClasses.trail[trail] = true;
        }
      }
    }
    // Lower codes first, so a character with two spellings encodes as the first one.
    for (unsigned code = 0xFFFF; code >= 0x80; --code) {
      char32_t character = code < 0x100 ? single[code] : pair[code];
      if (character >= 0x80 && character < 0x10000)
        encodeBmp[character] = static_cast<std::uint16_t>(code);
    }
  }
};

const CodePageTables& Tables() {
  static const auto tables = std::make_unique<CodePageTables>();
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
  if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
  return true;
}

std::size_t DecodeAnsiChar(std::string_view bytes, char32_t& character) {
  auto first = static_cast<unsigned char>(bytes[0]);
  if (first < 0x80) {
    character = first;
    return 1;
  }
  const CodePageTables& tables = Tables();
  if (tables.single[first] != 0) {
    character = tables.single[first];
    return 1;
  }
  if (!tables.byteClasses.lead[first] || bytes.size() < 2) return 0;
  char32_t paired = tables.pair[first << 8 | static_cast<unsigned char>(bytes[1])];
  if (paired == 0) return 0;
  character = paired;
  return 2;
}

std::string AnsiFromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t character;
    std::size_t length = DecodeUtf8(utf8, character);
    if (length == 0 || !AppendAnsiChar(character, out)) out.push_back('?');
    utf8.remove_prefix(length == 0 ? 1 : length);
  }
  return out;
}

std::string Utf8FromAnsi(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 3 / 2);
  while (!ansi.empty()) {
    char32_t character;
    std::size_t length = DecodeAnsiChar(ansi, character);
    AppendUtf8(length == 0 ? U'\uFFFD' : character, out);
    ansi.remove_prefix(length == 0 ? 1 : length);
  }
  return out;
}

}  // namespace larkspan::core
