#include "PathText.h"

#include <string_view>
#include <type_traits>

#include "AnsiCodePage.h"
#include "Unicode.h"

namespace larkspan::text {
namespace {

// On Windows names are UTF-16 and always convert; elsewhere they are bytes.
constexpr bool kNamesAreBytes = std::is_same_v<std::filesystem::path::value_type, char>;

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t character;
    std::size_t length = DecodeUtf8(bytes, character);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

}  // namespace

bool IsUtf8Path(const std::filesystem::path& path) {
  if constexpr (kNamesAreBytes) {
    return IsValidUtf8(path.native());
  } else {
    return true;
  }
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string EscapeControlCharacters(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      escaped += "\\x";
      escaped += kHexDigits[byte >> 4];
      escaped += kHexDigits[byte & 0xF];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string AnsiFromPath(const std::filesystem::path& path) {
  // Control bytes are never the second byte of a two-byte character, so escaping them byte
  // by byte is safe in either form.
  if constexpr (kNamesAreBytes) {
    if (!IsUtf8Path(path)) return EscapeControlCharacters(path.native());
  }
  return EscapeControlCharacters(AnsiFromUtf8(Utf8FromPath(path)));
}

std::string DisplayFromPath(const std::filesystem::path& path) {
  if constexpr (kNamesAreBytes) {
    if (!IsUtf8Path(path)) return EscapeControlCharacters(Utf8FromAnsi(path.native()));
  }
  return EscapeControlCharacters(Utf8FromPath(path));
}

}  // namespace larkspan::text
