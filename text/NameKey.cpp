#include "NameKey.h"

#include "AnsiCodePage.h"
#include "platform/NativeLetterCase.h"

namespace larkspan::text {

std::u32string NameKey(std::string_view ansiName) {
  // Beyond the last Unicode scalar value, so that a stray byte equals no character.
  constexpr char32_t kStrayByteBase = 0x110000;
  std::u32string key;
  key.reserve(ansiName.size());
  while (!ansiName.empty()) {
    char32_t character;
    std::size_t length = DecodeAnsiChar(ansiName, character);
    if (length == 0) {
      key.push_back(kStrayByteBase + static_cast<unsigned char>(ansiName.front()));
      length = 1;
    } else {
      key.push_back(platform::UpperCaseOf(character));
    }
    ansiName.remove_prefix(length);
  }
  return key;
}

}  // namespace larkspan::text
