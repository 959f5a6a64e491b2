#include "core/encoding/PathText.h"

#include <string_view>
#include <type_traits>

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/AnsiText.h"
#include "core/encoding/Unicode.h"
#include "core/encoding/Wtf8.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// On Windows names are UTF-16 and always convert; elsewhere they are bytes, name by name
// UTF-8 or not.
constexpr bool kNamesAreBytes = std::is_same_v<fs::path::value_type, char>;

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t character;
    std::size_t length = DecodeUtf8(bytes, character);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

// `convert(name, isUtf8)` applied to each name of a path spelled in bytes, with the "/"
// between them kept: one path can hold UTF-8 names and GBK names side by side.
template <typename Convert>
std::string EachName(std::string_view bytes, Convert convert) {
  std::string converted;
  converted.reserve(bytes.size() + bytes.size() / 2);
  while (!bytes.empty()) {
    std::size_t slash = bytes.find('/');
    std::string_view name = bytes.substr(0, slash);
    converted += convert(name, IsValidUtf8(name));
    if (slash == std::string_view::npos) break;
    converted += '/';
    bytes.remove_prefix(slash + 1);
  }
  return converted;
}

// The names in UTF-8. Byte names pass through; UTF-16 names are converted, a lone surrogate
// (a Windows name that is no valid Unicode) as U+FFFD, so that the text is always valid.
template <typename Path>
std::string Utf8FromNames(const Path& path) {
  if constexpr (std::is_same_v<typename Path::value_type, char>) {
    return path.native();
  } else {
    return Utf8FromWide(path.native()).bytes();
  }
}

template <typename Path>
std::string ExactTextOf(const Path& path) {
  if constexpr (std::is_same_v<typename Path::value_type, char>) {
    return path.native();
  } else {
    return Wtf8FromWide(path.native());
  }
}

template <typename Path>
Path PathOfExactText(std::string_view text) {
  if constexpr (std::is_same_v<typename Path::value_type, char>) {
    return Path(std::string(text));
  } else {
    return Path(WideFromWtf8(text));
  }
}

// The path's names through `convert`; a template so that the byte-name branch is never
// compiled for UTF-16 paths.
template <typename Path, typename Convert>
std::string ConvertNames(const Path& path, Convert convert) {
  if constexpr (std::is_same_v<typename Path::value_type, char>) {
    return EachName(path.native(), convert);
  } else {
    return convert(Utf8FromNames(path), true);
  }
}

void AppendEscape(std::string_view prefix, unsigned code, std::string& out) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  out += prefix;
  if (prefix == "\\u") {
    out += kHexDigits[code >> 12 & 0xF];
    out += kHexDigits[code >> 8 & 0xF];
  }
  out += kHexDigits[code >> 4 & 0xF];
  out += kHexDigits[code & 0xF];
}

// The marks that turn the direction of the text after them: a name holding one would show the
// rest of its line, and what follows the name, in another order.
bool TurnsDirection(char32_t character) {
  return character == 0x061C || character == 0x200E || character == 0x200F ||
         (character >= 0x202A && character <= 0x202E) ||
         (character >= 0x2066 && character <= 0x2069);
}

// `text` with each control character written as \xNN (C1 controls and the marks that turn
// the direction of UTF-8 text as \uNNNN, and a byte of "UTF-8" text that is none, as from a planted
// record, as \xNN too) and, where names are bytes, "\" written as "\\", so that what is written
// names one path only. The walk goes by characters, so the second byte of a GBK character is left
// alone.
std::string Escaped(std::string_view text, bool utf8) {
  const AnsiCharacters ansi;
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    char32_t character = byte;
    std::size_t length = 1;
    bool invalid = false;
    if (utf8) {
      length = byte < 0x80 ? 1 : DecodeUtf8(text.substr(at), character);
      invalid = length == 0;
      if (invalid) length = 1;
    } else {
      length = ansi.LengthAt(text, at);
    }
    if (length == 1 && (byte < 0x20 || byte == 0x7F || invalid)) {
      AppendEscape("\\x", byte, escaped);
    } else if (utf8 && length > 1 &&
               ((character >= 0x80 && character <= 0x9F) || TurnsDirection(character))) {
      AppendEscape("\\u", character, escaped);
    } else if (kNamesAreBytes && length == 1 && byte == '\\') {
      escaped += "\\\\";
    } else {
      escaped.append(text.substr(at, length));
    }
    at += length;
  }
  return escaped;
}

}  // namespace

bool IsUtf8Path(const fs::path& path) {
  bool utf8 = true;
  ConvertNames(path, [&](std::string_view name, bool isUtf8) {
    utf8 = utf8 && isUtf8;
    return std::string(name);
  });
  return utf8;
}

Utf8String Utf8FromPath(const fs::path& path) {
  const std::string names = Utf8FromNames(path);
  std::string valid;
  valid.reserve(names.size());
  for (std::size_t at = 0; at < names.size();) {
    char32_t character = 0;
    const std::size_t length = DecodeUtf8(std::string_view(names).substr(at), character);
    if (length == 0) {
      AppendUtf8(U'\uFFFD', valid);
      ++at;
    } else {
      valid.append(names, at, length);
      at += length;
    }
  }
  return Utf8String(std::move(valid));
}

ExactPathText ExactTextFromPath(const fs::path& path) {
  return ExactPathText(ExactTextOf(path));
}

fs::path PathFromExactText(const ExactPathText& text) {
  return PathOfExactText<fs::path>(text.bytes());
}

AnsiString AnsiFromPath(const fs::path& path) {
  return AnsiString(ConvertNames(path, [](std::string_view name, bool isUtf8) {
    return Escaped(isUtf8 ? AnsiFromUtf8(Utf8View(name)).bytes() : std::string(name), false);
  }));
}

Utf8String TextFromPath(const fs::path& path) {
  return Utf8String(ConvertNames(path, [](std::string_view name, bool isUtf8) {
    return isUtf8 ? std::string(name) : Utf8FromAnsi(AnsiView(name)).bytes();
  }));
}

Utf8String DisplayFromPath(const fs::path& path) {
  return Utf8String(Escaped(TextFromPath(path).bytes(), true));
}

Utf8String EscapeForDisplay(Utf8View utf8) {
  return Utf8String(Escaped(utf8.bytes(), true));
}

}  // namespace larkspan::core
