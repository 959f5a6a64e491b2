/*
 * Turns a path into JSON text, or into a readable and an exact form where its names are not UTF-8.
 */
#include "JsonPath.h"

#include <string>

#include "core/encoding/PathText.h"

namespace larkspan::cli {

nlohmann::json JsonFromPath(const std::filesystem::path& path) {
  if (core::IsUtf8Path(path)) return core::Utf8FromPath(path).bytes();
  static constexpr char kHexDigits[] = "0123456789abcdef";
  const std::string bytes = core::ExactTextFromPath(path).bytes();
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // A plain char may be negative, and shifting it would index outside the table; byte 0xC4 gives
    // "c4".
    auto byte = static_cast<unsigned char>(c);
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0xF];
  }
  return {{"text", core::TextFromPath(path).bytes()}, {"bytes", hex}};
}

}  // namespace larkspan::cli
