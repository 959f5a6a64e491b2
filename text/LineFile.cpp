/*
 * Splits a file's bytes into lines and joins lines back into bytes, without converting characters:
 * each line keeps the bytes of the file's encoding. ParseLines picks that encoding from the
 * byte-order mark alone and stores it beside the lines, so that joining can put back the same mark
 * and a line break of the right width. Reading accepts three kinds of break, but EmitFile writes
 * CR LF after every line, so "a\nb" comes back as "a\r\nb\r\n".
 */
#include "LineFile.h"

#include "FileSystem.h"
#include "Unicode.h"

namespace larkspan::text {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

// Empty for ANSI, so callers can strip or emit the mark without a special case.
std::string_view ByteOrderMark(TextEncoding encoding) {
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

// The sv suffix keeps the zero bytes; a plain literal would end at the first one, leaving the
// big-endian break empty.
std::string_view LineBreak(TextEncoding encoding) {
  using namespace std::string_view_literals;
  switch (encoding) {
    case TextEncoding::Utf16LE:
      return "\r\0\n\0"sv;
    case TextEncoding::Utf16BE:
      return "\0\r\0\n"sv;
    case TextEncoding::Ansi:
    case TextEncoding::Utf8:
      break;
  }
  return "\r\n";
}

// `unit` is the width of a code unit: 1, or 2 for UTF-16 (an odd last byte stays in the
// last line). Breaks are CR LF, lone CR and lone LF.
void SplitAtBreaks(std::string_view text, std::size_t unit, bool bigEndian,
                   std::vector<std::string>& lines, std::size_t& count) {
  // UTF-16 is compared by whole units, because a character such as U+0D0A holds the bytes of CR
  // and LF without being a break.
  auto codeAt = [&](std::size_t at) -> unsigned {
    return unit == 1 ? static_cast<unsigned char>(text[at]) : Utf16UnitAt(text, at, bigEndian);
  };
  // Overwrites strings already in `lines` before adding new ones, so a list used for many files
  // keeps its storage.
  auto emit = [&](std::size_t from, std::size_t to) {
    if (count < lines.size()) {
      lines[count].assign(text.data() + from, to - from);
    } else {
      lines.emplace_back(text.data() + from, to - from);
    }
    ++count;
  };
  std::size_t start = 0;
  std::size_t at = 0;
  while (at + unit <= text.size()) {
    if (unit == 1) {
      // Most bytes are above CR: skip them in a tight loop.
      while (at < text.size() && static_cast<unsigned char>(text[at]) > '\r') ++at;
      if (at == text.size()) break;
    }
    unsigned code = codeAt(at);
    if (code != '\r' && code != '\n') {
      at += unit;
      continue;
    }
    emit(start, at);
    at += unit;
    // CR LF counts as one break, but LF CR as two, with an empty line between them.
    if (code == '\r' && at + unit <= text.size() && codeAt(at) == '\n') at += unit;
    start = at;
  }
  // A break at the very end starts no further line: "a\n" is one line, "a\n\n" is two, and empty
  // text has none.
  if (start < text.size()) emit(start, text.size());
}

// Hands the file's bytes to `emit` piece by piece: the byte-order mark, then each line and
// its CR LF.
template <typename Emit>
void EmitFile(const std::vector<std::string>& lines, TextEncoding encoding, Emit&& emit) {
  emit(ByteOrderMark(encoding));
  std::string_view lineBreak = LineBreak(encoding);
  for (const std::string& line : lines) {
    emit(line);
    emit(lineBreak);
  }
}

}  // namespace

// `contents` must not point into `into.lines`, whose strings are overwritten during the split.
// Text without a mark is taken as ANSI, even if its bytes are valid UTF-8.
void ParseLines(std::string_view contents, LineList& into) {
  into.encoding = TextEncoding::Ansi;
  if (contents.substr(0, 3) == kUtf8Bom) {
    into.encoding = TextEncoding::Utf8;
  } else if (contents.substr(0, 2) == kUtf16LEBom) {
    into.encoding = TextEncoding::Utf16LE;
  } else if (contents.substr(0, 2) == kUtf16BEBom) {
    into.encoding = TextEncoding::Utf16BE;
  }
  contents.remove_prefix(ByteOrderMark(into.encoding).size());
  bool utf16 = into.encoding == TextEncoding::Utf16LE || into.encoding == TextEncoding::Utf16BE;
  std::size_t count = 0;
  SplitAtBreaks(contents, utf16 ? 2 : 1, into.encoding == TextEncoding::Utf16BE, into.lines, count);
  // Drops lines left from an earlier, longer file.
  into.lines.resize(count);
}

std::string JoinLines(const LineList& list) {
  return JoinLines(list.lines, list.encoding);
}

std::string JoinLines(const std::vector<std::string>& lines, TextEncoding encoding) {
  // Adds up the exact size first so that the string is allocated once: "a" and "bc" in UTF-8 take
  // 3 + 3 + 4 = 10 bytes.
  std::size_t size = ByteOrderMark(encoding).size();
  for (const std::string& line : lines) size += line.size() + LineBreak(encoding).size();
  std::string contents;
  contents.reserve(size);
  EmitFile(lines, encoding, [&](std::string_view piece) { contents += piece; });
  return contents;
}

// The file is read completely before parsing starts, so a failed read leaves `into` unchanged.
void ReadLineFile(const std::filesystem::path& path, LineList& into) {
  ParseLines(ReadWholeFile(path), into);
}

LineList ReadLineFile(const std::filesystem::path& path) {
  LineList list;
  ReadLineFile(path, list);
  return list;
}

std::string WriteLineFile(const std::filesystem::path& path, const LineList& list) {
  return WriteLineFile(path, list.lines, list.encoding);
}

std::string WriteLineFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                          TextEncoding encoding) {
  return ReplaceFileWith(path, [&](FileSink& sink) {
    EmitFile(lines, encoding, [&](std::string_view piece) { sink.Write(piece); });
  });
}

}  // namespace larkspan::text
