#include "core/outputs/UnifiedDiff.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/ByteOrderMark.h"
#include "core/encoding/PathText.h"
#include "core/encoding/Utf16.h"
#include "core/lines/LineDiff.h"
#include "core/lines/LineFile.h"

namespace larkspan::core {
namespace {

// The lines of a file's bytes, each with its line break (the last may have none), and the
// encoding its byte-order mark names. A UTF-8 mark stays on the first line, whose bytes are
// then shown as they are, so that a patch tool finds them; a UTF-16 mark stays out.
struct RawLines {
  TextEncoding encoding = TextEncoding::Ansi;
  std::vector<std::string_view> lines;
};

RawLines SplitKeepingBreaks(std::string_view contents) {
  RawLines raw;
  raw.encoding = core::EncodingOf(contents);
  const bool utf16 = core::IsUtf16(raw.encoding);
  if (utf16) contents.remove_prefix(core::ByteOrderMarkOf(raw.encoding).size());
  const bool bigEndian = raw.encoding == TextEncoding::Utf16BE;
  const std::size_t unit = utf16 ? 2 : 1;
  auto codeAt = [&](std::size_t at) -> unsigned {
    return utf16 ? core::Utf16UnitAt(contents, at, bigEndian)
                 : static_cast<unsigned char>(contents[at]);
  };
  std::size_t start = 0;
  std::size_t at = 0;
  while (at + unit <= contents.size()) {
    unsigned code = codeAt(at);
    at += unit;
    if (code == '\r' && at + unit <= contents.size() && codeAt(at) == '\n') at += unit;
    if (code == '\r' || code == '\n') {
      raw.lines.push_back(contents.substr(start, at - start));
      start = at;
    }
  }
  if (start < contents.size()) raw.lines.push_back(contents.substr(start));
  return raw;
}

// One line for display: its text in UTF-8, then "\r\n" or "\n" as the file has it, or no
// break at all when the file ends without one.
struct DisplayLine {
  std::string text;
  std::string_view lineBreak;
};

// A line's control characters (but its tabs) written as \xNN, and C1 controls as \u00NN: a
// planted script's escape sequences are shown, never obeyed by the terminal.
std::string Shown(std::string_view utf8) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    const bool c1 = byte == 0xC2 && at + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[at + 1]) <= 0x9F;
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F || c1) {
      const unsigned code = c1 ? static_cast<unsigned char>(utf8[++at]) : byte;
      shown += c1 ? "\\u00" : "\\x";
      shown += kHexDigits[code >> 4];
      shown += kHexDigits[code & 0xF];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

DisplayLine Decode(std::string_view line, TextEncoding encoding) {
  const bool utf16 = core::IsUtf16(encoding);
  std::string decoded = utf16 ? core::Utf8FromUtf16(line, encoding == TextEncoding::Utf16BE)
                        : encoding == TextEncoding::Ansi
                            ? core::Utf8FromAnsi(core::AnsiView(line)).bytes()
                            : std::string(line);
  DisplayLine display;
  if (decoded.ends_with("\r\n")) {
    decoded.resize(decoded.size() - 2);
    display.lineBreak = "\r\n";
  } else if (decoded.ends_with('\n') || decoded.ends_with('\r')) {
    decoded.pop_back();
    display.lineBreak = "\n";
  }
  display.text = Shown(decoded);
  return display;
}

struct Colours {
  std::string_view header, hunk, removed, added, reset;
};

constexpr Colours kColours{"\x1b[1m", "\x1b[36m", "\x1b[31m", "\x1b[32m", "\x1b[0m"};
constexpr Colours kNoColours{"", "", "", "", ""};

constexpr std::size_t kContext = 3;

// One edit: a line kept, removed or added, with its index in the old or the new file.
struct Edit {
  char mark;  // ' ', '-', '+'
  std::size_t oldIndex;
  std::size_t newIndex;
};

std::string Range(std::size_t first, std::size_t count) {
  // An empty range names the line before it, as "0" before the first.
  std::size_t start = count == 0 ? first : first + 1;
  return std::to_string(start) + "," + std::to_string(count);
}

// A name in a "---" or "+++" line, quoted as git quotes one when it holds a control
// character, a quote or a backslash (or, when `highBytesInOctal`, a byte from 0x80): no name
// can then break the patch's lines or reach a terminal raw.
std::string HeaderName(const std::string& name, bool highBytesInOctal = false) {
  auto plain = [highBytesInOctal](unsigned char c) {
    return c >= 0x20 && c != 0x7F && c != '"' && c != '\\' && !(highBytesInOctal && c >= 0x80);
  };
  if (std::all_of(name.begin(), name.end(), plain)) return name;
  std::string quoted = "\"";
  for (unsigned char c : name) {
    if (plain(c)) {
      quoted += static_cast<char>(c);
    } else if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else {
      const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                            static_cast<char>('0' + ((c >> 3) & 7)),
                            static_cast<char>('0' + (c & 7))};
      quoted.append(octal, sizeof octal);
    }
  }
  return quoted + "\"";
}

}  // namespace

ChangedLineCounts CountChangedLines(std::string_view before, std::string_view after) {
  RawLines oldLines = SplitKeepingBreaks(before);
  RawLines newLines = SplitKeepingBreaks(after);
  core::LineDiff diff = core::DiffLines(oldLines.lines, newLines.lines);
  return {static_cast<std::size_t>(std::count(diff.removed.begin(), diff.removed.end(), true)),
          static_cast<std::size_t>(std::count(diff.added.begin(), diff.added.end(), true))};
}

namespace {

// The hunks of a diff between two lists of lines, each change with up to three kept lines
// around it; changes closer than twice that share a hunk. `printLine` writes one line of the
// old (`old`) or the new file with its mark.
void AppendHunks(std::string& out, std::size_t oldCount, std::size_t newCount,
                 const core::LineDiff& diff, const Colours& c,
                 const std::function<void(char mark, bool old, std::size_t index)>& printLine) {
  std::vector<Edit> edits;
  for (std::size_t i = 0, j = 0; i < oldCount || j < newCount;) {
    if (i < oldCount && diff.removed[i]) {
      edits.push_back({'-', i++, j});
    } else if (j < newCount && diff.added[j]) {
      edits.push_back({'+', i, j++});
    } else {
      edits.push_back({' ', i++, j++});
    }
  }
  std::size_t at = 0;
  while (at < edits.size()) {
    while (at < edits.size() && edits[at].mark == ' ') ++at;
    if (at == edits.size()) break;
    std::size_t first = at >= kContext ? at - kContext : 0;
    std::size_t last = at;  // one past the hunk's last change
    std::size_t scan = at;
    while (scan < edits.size()) {
      if (edits[scan].mark != ' ') {
        last = scan + 1;
        ++scan;
        continue;
      }
      std::size_t kept = scan;
      while (kept < edits.size() && edits[kept].mark == ' ') ++kept;
      if (kept == edits.size() || kept - scan > 2 * kContext) break;
      scan = kept;
    }
    std::size_t end = std::min(edits.size(), last + kContext);
    std::size_t oldLines = 0;
    std::size_t newLines = 0;
    for (std::size_t k = first; k < end; ++k) {
      if (edits[k].mark != '+') ++oldLines;
      if (edits[k].mark != '-') ++newLines;
    }
    out += c.hunk;
    out += "@@ -" + Range(edits[first].oldIndex, oldLines) + " +" +
           Range(edits[first].newIndex, newLines) + " @@";
    out += c.reset;
    out += "\n";
    for (std::size_t k = first; k < end; ++k) {
      const Edit& edit = edits[k];
      const bool old = edit.mark != '+';
      printLine(edit.mark, old, old ? edit.oldIndex : edit.newIndex);
    }
    at = end;
  }
}

constexpr std::string_view kNoNewline = "\n\\ No newline at end of file\n";

// A file's lines as patch tools split them: at each LF, a CR before it kept in the line, a
// lone CR part of its line.
std::vector<std::string_view> SplitAtLineFeeds(std::string_view contents) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = contents.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    lines.push_back(contents.substr(start, end + 1 - start));
  }
  if (start < contents.size()) lines.push_back(contents.substr(start));
  return lines;
}

// A name of a patch's header as its bytes: a name that is no UTF-8 (a GBK name) is quoted with
// each byte from 0x80 in octal, as git quotes it, so that the patch still names that file and
// no other that decodes alike.
std::string ExactHeaderName(const std::filesystem::path& relative, std::string_view side) {
  std::string name(side);
  for (const std::filesystem::path& part : relative) {
    if (name.size() > side.size()) name += '/';
    name += core::ExactTextFromPath(part).bytes();
  }
  return HeaderName(name, !core::IsUtf8Path(relative));
}

// A "---" or "+++" line. A name with a space ends at a tab, as git writes it: patch would
// otherwise take the space for the end of the name.
std::string ExactHeaderLine(std::string_view marks, const std::string& name) {
  return std::string(marks) + " " + name + (name.find(' ') != std::string::npos ? "\t\n" : "\n");
}

}  // namespace

Utf8String UnifiedDiff(const DiffFile& file, bool colour) {
  if (file.before == file.after && !file.created) return {};
  const Colours& c = colour ? kColours : kNoColours;
  RawLines oldLines = SplitKeepingBreaks(file.before);
  RawLines newLines = SplitKeepingBreaks(file.after);
  core::LineDiff diff = core::DiffLines(oldLines.lines, newLines.lines);

  std::string out;
  out += c.header;
  out += "--- " + (file.created ? std::string("/dev/null") : HeaderName("a/" + file.name.bytes())) +
         "\n";
  out += "+++ " + HeaderName("b/" + file.name.bytes()) + "\n";
  out += c.reset;
  AppendHunks(out, oldLines.lines.size(), newLines.lines.size(), diff, c,
              [&](char mark, bool old, std::size_t index) {
                const RawLines& from = old ? oldLines : newLines;
                DisplayLine line = Decode(from.lines[index], from.encoding);
                std::string_view colourOn = mark == '-' ? c.removed : mark == '+' ? c.added : "";
                out += colourOn;
                out += mark;
                out += line.text;
                if (!colourOn.empty()) out += c.reset;
                if (line.lineBreak.empty()) {
                  out += kNoNewline;
                } else {
                  out += line.lineBreak;
                }
              });
  return Utf8String(std::move(out));
}

std::string ExactPatch(const std::filesystem::path& relative, bool created, std::string_view before,
                       std::string_view after) {
  if (before == after && !created) return {};
  const std::vector<std::string_view> oldLines = SplitAtLineFeeds(before);
  const std::vector<std::string_view> newLines = SplitAtLineFeeds(after);
  core::LineDiff diff = core::DiffLines(oldLines, newLines);
  std::string out =
      ExactHeaderLine("---", created ? std::string("/dev/null") : ExactHeaderName(relative, "a/")) +
      ExactHeaderLine("+++", ExactHeaderName(relative, "b/"));
  AppendHunks(out, oldLines.size(), newLines.size(), diff, kNoColours,
              [&](char mark, bool old, std::size_t index) {
                std::string_view line = (old ? oldLines : newLines)[index];
                out += mark;
                out += line;
                if (!line.ends_with('\n')) out += kNoNewline;
              });
  return out;
}

std::vector<DiffRow> DiffRows(const DiffFile& file) {
  const std::string diff = UnifiedDiff(file, false).bytes();
  std::vector<DiffRow> rows;
  std::size_t start = 0;
  while (start < diff.size()) {
    std::size_t end = diff.find('\n', start);
    if (end == std::string::npos) end = diff.size();
    std::string line = diff.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.pop_back();
    // The first two lines are the "---" and "+++" headers, whatever a name holds.
    DiffRow::Kind kind = rows.size() < 2          ? DiffRow::Kind::Header
                         : line.starts_with("@@") ? DiffRow::Kind::Hunk
                         : line.starts_with('-')  ? DiffRow::Kind::Removed
                         : line.starts_with('+')  ? DiffRow::Kind::Added
                         : line.starts_with('\\') ? DiffRow::Kind::Note
                                                  : DiffRow::Kind::Kept;
    rows.push_back({kind, Utf8String(std::move(line))});
  }
  return rows;
}

Utf8String PatchName(const std::filesystem::path& relative) {
  Utf8String name;
  for (const std::filesystem::path& part : relative) {
    if (!name.empty()) name += "/"_utf8;
    name += TextFromPath(part);
  }
  return name;
}

Message ChangeLineMessage(const FileChange& change) {
  ChangedLineCounts counts = CountChangedLines(change.before, change.after);
  const MessageId kind = change.kind == FileChangeKind::Created ? MessageId::PreviewCreateLine
                                                                : MessageId::PreviewReplaceLine;
  return Message(kind, {change.relative, counts.removed, counts.added});
}

}  // namespace larkspan::core
