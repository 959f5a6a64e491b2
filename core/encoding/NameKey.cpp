#include "core/encoding/NameKey.h"

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/AnsiText.h"
#include "core/encoding/platform/NativeLetterCase.h"

namespace larkspan::core {

std::u32string NameKey(std::string_view ansiName) {
  // Beyond the last Unicode scalar value, so that bytes that are no character equal no
  // character: a stray byte, or a pair that the code page leaves unassigned.
  constexpr char32_t kStrayByteBase = 0x110000;
  constexpr char32_t kStrayPairBase = 0x120000;
  const AnsiCharacters characters;
  std::u32string key;
  key.reserve(ansiName.size());
  for (std::size_t at = 0; at < ansiName.size();) {
    std::size_t length = characters.LengthAt(ansiName, at);
    std::string_view bytes = ansiName.substr(at, length);
    char32_t character;
    if (DecodeAnsiChar(bytes, character) == length) {
      key.push_back(platform::UpperCaseOf(character));
    } else if (length == 2) {
      key.push_back(kStrayPairBase + (static_cast<unsigned char>(bytes[0]) << 8 |
                                      static_cast<unsigned char>(bytes[1])));
    } else {
      key.push_back(kStrayByteBase + static_cast<unsigned char>(bytes[0]));
    }
    at += length;
  }
  return key;
}

}  // namespace larkspan::core
