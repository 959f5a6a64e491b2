// Line files and working forms on any bytes: what is not changed comes back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/lines/LineFile.h"
#include "core/lines/WorkingLine.h"

namespace {

using namespace larkspan::core;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t BomSize(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
      return 2;
    case TextEncoding::Ansi:
      break;
  }
  return 0;
}

// Whether every line break is CR LF and the text ends with one (or is empty).
bool UsesCrLfThroughout(std::string_view text, TextEncoding encoding) {
  std::size_t unit = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ? 2 : 1;
  if (text.size() % unit != 0) return false;
  auto codeAt = [&](std::size_t at) -> unsigned {
    if (unit == 1) return static_cast<unsigned char>(text[at]);
    auto first = static_cast<unsigned char>(text[at]);
    auto second = static_cast<unsigned char>(text[at + 1]);
    return encoding == TextEncoding::Utf16BE ? (first << 8 | second) : (second << 8 | first);
  };
  bool lastWasCrLf = true;
  for (std::size_t at = 0; at < text.size(); at += unit) {
    unsigned code = codeAt(at);
    if (code == '\n') return false;
    if (code == '\r') {
      if (at + unit >= text.size() || codeAt(at + unit) != '\n') return false;
      at += unit;
      lastWasCrLf = true;
    } else {
      lastWasCrLf = false;
    }
  }
  return lastWasCrLf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view contents(reinterpret_cast<const char*>(data), size);
  LineList list;
  ParseLines(contents, list);
  if (UsesCrLfThroughout(contents.substr(BomSize(list.encoding)), list.encoding)) {
    Check(JoinLines(list) == contents);
  }
  for (const std::string& line : list.lines) {
    // Whole code units only, so that a line written back with its break keeps them aligned.
    if (IsUtf16(list.encoding)) Check(line.size() % 2 == 0);
    if (list.encoding == TextEncoding::Ansi || list.encoding == TextEncoding::Utf8) {
      Check(line.find_first_of("\r\n") == std::string::npos);
    }
    WorkingLine scratch;
    std::string working(ToWorkingForm(line, list.encoding, scratch));
    Check(FromWorkingForm(working, list.encoding, scratch.unmapped) == line);
  }
  return 0;
}
