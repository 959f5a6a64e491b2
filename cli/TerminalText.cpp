/*
 * Measures, cuts and wraps UTF-8 text by terminal columns instead of bytes. PieceAt takes one
 * character at a time off the front of the text and looks its width up in two range tables;
 * measuring, cutting and wrapping all step through text with it, so they agree on widths.
 * WrapToColumns splits the text at line breaks and hands each part to WrapParagraph, which appends
 * to one shared list of lines.
 */
#include "TerminalText.h"

#include <algorithm>
#include <iterator>

#include "core/encoding/Unicode.h"

namespace larkspan::cli {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// East Asian Wide and Fullwidth characters, and the emoji shown two columns wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks and the zero-width format characters.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x302A, 0x302F},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// Finds the first range that starts after `c`; only the range before it can hold `c`. This needs
// tables sorted by `first` and without overlaps. For 0x2616 the search stops at 0x2648, and the
// range before ends at 0x2615, so the answer is no.
bool InRanges(char32_t c, const Range* begin, const Range* end) {
  const Range* found = std::upper_bound(
      begin, end, c, [](char32_t value, const Range& r) { return value < r.first; });
  return found != begin && c <= std::prev(found)->last;
}

// The zero-width table must be asked first, since some of its ranges lie inside wide ones: 0x3099
// is a combining mark within 0x3041 to 0x33FF and would otherwise count two columns.
std::size_t CharacterColumns(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  if (InRanges(c, std::begin(kZeroWidth), std::end(kZeroWidth))) return 0;
  return InRanges(c, std::begin(kWide), std::end(kWide)) ? 2 : 1;
}

// One character of the text: its bytes and its columns.
struct Piece {
  // A view into the text being read, valid only as long as that text is unchanged.
  std::string_view bytes;
  char32_t character;
  std::size_t columns;
};

// Expects non-empty text. A byte that does not decode becomes a piece of its own, one byte long,
// so a caller that drops the piece's bytes moves forward even through bad input.
Piece PieceAt(std::string_view utf8) {
  char32_t c = 0;
  std::size_t length = core::DecodeUtf8(utf8, c);
  if (length == 0) return {utf8.substr(0, 1), 0xFFFD, 1};
  return {utf8.substr(0, length), c, CharacterColumns(c)};
}

// Chinese punctuation that must not start a line, and that must not end one.
constexpr std::u32string_view kClosing = U"，。、；：！？）》」』】〕〉…—·％";
constexpr std::u32string_view kOpening = U"（《「『【〔〈";

bool IsAsciiAlphanumeric(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

// Two narrow characters never break here, so Latin words part only at spaces. Between "，" and "中"
// a break is allowed, but not between "中" and "，". A space before a wide character gives no break
// either, which leaves the break recorded at the space itself in force.
bool BreakAllowedBetween(char32_t before, char32_t after) {
  const bool wideBefore = CharacterColumns(before) == 2;
  const bool wideAfter = CharacterColumns(after) == 2;
  if (!wideBefore && !wideAfter) return false;
  if (kClosing.find(after) != std::u32string_view::npos) return false;
  if (kOpening.find(before) != std::u32string_view::npos) return false;
  // A word beside a Chinese character may move to the next line ("此Envir目录"); a sign does
  // not leave what it belongs to ("'特效ID文件.txt'", "<Envir>-备份").
  return (wideBefore || IsAsciiAlphanumeric(before)) && (wideAfter || IsAsciiAlphanumeric(after));
}

// Fills each line as far as it goes and, on overflow, goes back to the last recorded break.
// Positions in `line` are bytes while `columns` counts display width; the two agree only for the
// margin, which is plain spaces.
void WrapParagraph(std::string_view text, std::size_t width, std::size_t indent,
                   std::vector<std::string>& lines) {
  // An indent as wide as the line or wider is dropped, as it would leave no column for text.
  const std::string margin(indent < width ? indent : 0, ' ');
  // `lines` also holds the earlier paragraphs, so only the very first line of the whole text goes
  // without the margin.
  std::string line = lines.empty() ? std::string() : margin;
  std::size_t contentStart = line.size();
  std::size_t columns = line.size();
  // The line's last place to break, and whether a space is dropped there.
  std::size_t breakAt = std::string::npos;
  bool breakIsSpace = false;
  bool wrapped = false;
  char32_t previous = 0;
  auto emit = [&lines](std::string done) {
    while (!done.empty() && done.back() == ' ') done.pop_back();
    lines.push_back(std::move(done));
  };
  while (!text.empty()) {
    const Piece piece = PieceAt(text);
    text.remove_prefix(piece.bytes.size());
    const bool space = piece.character == U' ';
    if (space) {
      if (wrapped && line.size() == contentStart) continue;
      breakAt = line.size();
      breakIsSpace = true;
    } else if (previous != 0 && BreakAllowedBetween(previous, piece.character)) {
      breakAt = line.size();
      breakIsSpace = false;
    }
    previous = piece.character;
    // A space never causes a wrap; it may run past the width and is trimmed by `emit`. With width
    // 5, "hello world" holds "hello " when the "w" overflows, and "hello" is emitted.
    if (!space && columns + piece.columns > width) {
      std::string rest;
      // Without a usable break the whole line is emitted and the word is cut before this
      // character. A break at the very start of the content does not count, as it would emit a
      // line without text.
      if (breakAt != std::string::npos && breakAt > contentStart) {
        rest = line.substr(breakAt + (breakIsSpace ? 1 : 0));
        line.resize(breakAt);
      }
      emit(std::move(line));
      line = margin + rest;
      contentStart = margin.size();
      columns = DisplayColumns(line);
      breakAt = std::string::npos;
      wrapped = true;
      // A word wider than a whole line is cut where it reaches the end.
      while (columns + piece.columns > width && line.size() > contentStart) {
        // With width 6 and indent 4, "a bcdef" first emits "a" and carries "bcde" over, eight
        // columns with the margin. This loop then emits "bc" and "de" behind their margins, and
        // "f" starts the next line. `fit` points into `line`, so it is copied to `lines` before
        // `line` is replaced.
        const std::string_view fit = FittingStart(line, width);
        lines.emplace_back(fit);
        line = margin + line.substr(fit.size());
        columns = DisplayColumns(line);
      }
    }
    line += piece.bytes;
    columns += piece.columns;
  }
  // Runs for an empty paragraph too, so a blank line in the text stays a blank line.
  emit(std::move(line));
}

}  // namespace

std::size_t DisplayColumns(std::string_view utf8) {
  std::size_t columns = 0;
  while (!utf8.empty()) {
    Piece piece = PieceAt(utf8);
    columns += piece.columns;
    utf8.remove_prefix(piece.bytes.size());
  }
  return columns;
}

// With three columns, "中文" gives "中", as the second character would need a fourth. Combining marks
// take no columns and so stay with the last character that fits.
std::string_view FittingStart(std::string_view utf8, std::size_t columns) {
  std::size_t used = 0;
  std::size_t length = 0;
  while (length < utf8.size()) {
    Piece piece = PieceAt(utf8.substr(length));
    if (used + piece.columns > columns) break;
    used += piece.columns;
    length += piece.bytes.size();
  }
  return utf8.substr(0, length);
}

std::vector<std::string> WrapToColumns(std::string_view utf8, std::size_t width,
                                       std::size_t indent) {
  std::vector<std::string> lines;
  // A width of zero is treated as one column.
  width = std::max<std::size_t>(width, 1);
  for (;;) {
    const std::size_t end = utf8.find('\n');
    WrapParagraph(utf8.substr(0, end), width, indent, lines);
    // The text after the last line break is wrapped as well, even when empty: "a\n" gives "a" and
    // an empty line.
    if (end == std::string_view::npos) break;
    utf8.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace larkspan::cli
