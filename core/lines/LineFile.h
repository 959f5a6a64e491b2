// Text files as lists of lines, read and written back without losing a byte of what stays.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/ByteOrderMark.h"

namespace larkspan::core {

// Each line holds exactly the bytes it had in the file, in the file's encoding, without its
// byte-order mark and without its line break. A list that was never read from a file is in
// the ANSI code page, written without a byte-order mark.
struct LineList {
  std::vector<std::string> lines;
  TextEncoding encoding = TextEncoding::Ansi;
  // A stray last byte of a UTF-16 file, half a code unit: it belongs to no line and is
  // written after the last line break, so that every line keeps to whole code units.
  std::string tail;
};

// Splits file contents into lines at CR LF, lone CR and lone LF; the byte-order mark picks
// the encoding. A line break at the very end makes no empty last line.
void ParseLines(std::string_view contents, LineList& into);

// The line break that a file in `encoding` is written with.
std::string_view LineBreakOf(TextEncoding encoding);

// The lines of file contents one after another, as ParseLines divides them, each a view into
// the contents: a file is gone through without a copy of its lines.
class LineCursor {
 public:
  // `contents` with its byte-order mark, which is skipped; it must outlive the cursor.
  explicit LineCursor(std::string_view contents);
  TextEncoding encoding() const { return encoding_; }
  // The next line, without its line break; false after the last one.
  bool Next(std::string_view& line);
  // What follows the last line in a file as LineList::tail has it.
  std::string_view tail() const { return tail_; }

 private:
  std::string_view text_;
  std::string_view tail_;
  TextEncoding encoding_;
  std::size_t unit_;
  std::size_t at_ = 0;
};

// The bytes of a line list as a file: its byte-order mark, then each line followed by CR LF,
// then its tail.
std::string JoinLines(const LineList& list);

// Reads the whole file into `into`, reusing its storage. Raises FileError on failure.
void ReadLineFile(const std::filesystem::path& path, LineList& into);
LineList ReadLineFile(const std::filesystem::path& path);

// Replaces the file safely (see ReplaceFile). Raises FileError on failure. Returns what could
// not be carried over to the new file (UTF-8), or nothing.
std::string WriteLineFile(const std::filesystem::path& path, const LineList& list);

}  // namespace larkspan::core
