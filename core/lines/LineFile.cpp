/*
 * Divides a file's bytes into lines and puts them together again, keeping the bytes of each line
 * in the file's own encoding. LineCursor does the dividing, and ParseLines copies what it yields
 * into a LineList, which ReadLineFile fills from disk. On the way back, JoinLines and
 * WriteLineFile both go through EmitFile, so the contents in memory and the file written have the
 * same layout.
 */
#include "core/lines/LineFile.h"

#include <cstring>

#include "core/encoding/Utf16.h"
#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace {

// Hands the file's bytes to `emit` piece by piece: the byte-order mark, then each line and
// its CR LF, then the tail.
template <typename Emit>
void EmitFile(const std::vector<std::string>& lines, TextEncoding encoding, std::string_view tail,
              Emit&& emit) {
  emit(ByteOrderMarkOf(encoding));
  std::string_view lineBreak = LineBreakOf(encoding);
  // The last line gets a break too, and the kind of break read is not kept: "a\nb" is written back
  // as "a\r\nb\r\n".
  for (const std::string& line : lines) {
    emit(line);
    emit(lineBreak);
  }
  emit(tail);
}

}  // namespace

std::string_view LineBreakOf(TextEncoding encoding) {
  using namespace std::string_view_literals;
  switch (encoding) {
    case TextEncoding::Utf16LE:
      // The sv suffix keeps the zero bytes: as a plain literal this view would end at the first of
      // them.
      return "\r\0\n\0"sv;
    case TextEncoding::Utf16BE:
      return "\0\r\0\n"sv;
    case TextEncoding::Ansi:
    case TextEncoding::Utf8:
      break;
  }
  return "\r\n";
}

LineCursor::LineCursor(std::string_view contents)
    : text_(contents), encoding_(EncodingOf(contents)) {
  text_.remove_prefix(ByteOrderMarkOf(encoding_).size());
  unit_ = IsUtf16(encoding_) ? 2 : 1;
  // Seven UTF-16 bytes after the mark leave one over: it becomes the tail, and the six before it
  // are whole units.
  if (text_.size() % unit_ != 0) {
    tail_ = text_.substr(text_.size() - 1);
    text_.remove_suffix(1);
  }
}

// `unit_` is the width of a code unit: 1, or 2 for UTF-16. Breaks are CR LF, lone CR and
// lone LF.
bool LineCursor::Next(std::string_view& line) {
  const std::size_t size = text_.size();
  if (at_ >= size) return false;
  const bool bigEndian = encoding_ == TextEncoding::Utf16BE;
  auto codeAt = [&](std::size_t at) -> unsigned {
    return unit_ == 1 ? static_cast<unsigned char>(text_[at]) : Utf16UnitAt(text_, at, bigEndian);
  };
  const std::size_t start = at_;
  std::size_t at = at_;
  if (unit_ == 1) {
    // The line ends at the first CR or LF: found with the library's byte search, which
    // goes over many bytes at once.
    const char* begin = text_.data() + at;
    const std::size_t rest = size - at;
    const void* lineFeed = std::memchr(begin, '\n', rest);
    const std::size_t untilLineFeed =
        lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin) : rest;
    // Searched only up to the line feed, so the nearer break wins: in "ab\r\ncd" the line feed is
    // at 2 + 1, the carriage return at 2, and the line is "ab".
    const void* carriageReturn = std::memchr(begin, '\r', untilLineFeed);
    at += carriageReturn
              ? static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - begin)
              : untilLineFeed;
    if (at == size) {
      line = text_.substr(start);
      at_ = size;
      return true;
    }
  }
  while (at + unit_ <= size) {
    unsigned code = codeAt(at);
    if (code != '\r' && code != '\n') {
      at += unit_;
      continue;
    }
    line = text_.substr(start, at - start);
    at += unit_;
    // CR LF counts as one break, but "a\r\r\nb" gives "a", an empty line and "b".
    if (code == '\r' && at + unit_ <= size && codeAt(at) == '\n') at += unit_;
    at_ = at;
    return true;
  }
  line = text_.substr(start);
  at_ = size;
  return true;
}

void ParseLines(std::string_view contents, LineList& into) {
  LineCursor cursor(contents);
  into.encoding = cursor.encoding();
  std::size_t count = 0;
  std::string_view line;
  while (cursor.Next(line)) {
    // Strings from an earlier read are overwritten in place, so `contents` must not be a view into
    // `into`.
    if (count < into.lines.size()) {
      into.lines[count].assign(line);
    } else {
      into.lines.emplace_back(line);
    }
    ++count;
  }
  // Drops the lines left from a longer file read before.
  into.lines.resize(count);
  into.tail.assign(cursor.tail());
}

std::string JoinLines(const LineList& list) {
  // Must count the same pieces that EmitFile hands out, so that the reserved space fits exactly.
  std::size_t size = ByteOrderMarkOf(list.encoding).size() + list.tail.size();
  for (const std::string& line : list.lines)
    size += line.size() + LineBreakOf(list.encoding).size();
  std::string contents;
  contents.reserve(size);
  EmitFile(list.lines, list.encoding, list.tail,
           [&](std::string_view piece) { contents += piece; });
  return contents;
}

void ReadLineFile(const std::filesystem::path& path, LineList& into) {
  ParseLines(ReadWholeFile(path), into);
}

LineList ReadLineFile(const std::filesystem::path& path) {
  LineList list;
  ReadLineFile(path, list);
  return list;
}

std::string WriteLineFile(const std::filesystem::path& path, const LineList& list) {
  return ReplaceFileWith(path, [&](ContentsSink& sink) {
    EmitFile(list.lines, list.encoding, list.tail,
             [&](std::string_view piece) { sink.Write(piece); });
  });
}

}  // namespace larkspan::core
