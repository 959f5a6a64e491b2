#include <locale.h>
#include <wctype.h>

#include "core/encoding/platform/NativeLetterCase.h"

namespace larkspan::core::platform {
namespace {

// A Unicode locale whatever the user's own is, so that letter case is the same in every
// environment the tool runs in; C.UTF-8 knows the case of every script.
locale_t UnicodeLocale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

char32_t UpperCaseOf(char32_t character) {
  if (character < 0x80) {
    return character >= U'a' && character <= U'z' ? character - U'a' + U'A' : character;
  }
  locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) return character;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(character), locale));
}

}  // namespace larkspan::core::platform
