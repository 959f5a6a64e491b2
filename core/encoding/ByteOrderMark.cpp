/*
 * Matches the start of file contents against fixed marks and, the other way, gives an encoding's
 * mark from the same constants, so both directions agree.
 */
#include "core/encoding/ByteOrderMark.h"

namespace larkspan::core {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

}  // namespace

TextEncoding EncodingOf(std::string_view contents) {
  if (contents.starts_with(kUtf8Bom)) return TextEncoding::Utf8;
  if (contents.starts_with(kUtf16LEBom)) return TextEncoding::Utf16LE;
  if (contents.starts_with(kUtf16BEBom)) return TextEncoding::Utf16BE;
  // Empty contents and a mark cut short, such as EF BB alone, end here too.
  return TextEncoding::Ansi;
}

std::string_view ByteOrderMarkOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return kUtf8Bom;
    case TextEncoding::Utf16LE:
      return kUtf16LEBom;
    case TextEncoding::Utf16BE:
      return kUtf16BEBom;
    case TextEncoding::Ansi:
      break;
  }
  return {};
}

}  // namespace larkspan::core
