// The encoding of a text file as its byte-order mark tells it: the one place that reads one.
#pragma once

#include <string_view>

namespace larkspan::core {

// A file without a mark is in the ANSI code page (GBK).
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding that the byte-order mark at the start of file contents picks.
TextEncoding EncodingOf(std::string_view contents);

// The byte-order mark that a file in `encoding` starts with (none for the ANSI code page).
std::string_view ByteOrderMarkOf(TextEncoding encoding);

inline bool IsUtf16(TextEncoding encoding) {
  return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

}  // namespace larkspan::core
