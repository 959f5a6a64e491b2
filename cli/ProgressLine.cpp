/*
 * Builds the text of the status line: ProgressLine cuts the status, and shrinks or drops the bar,
 * before it cuts the counts; FinalProgressLine cuts nothing.
 */
#include "ProgressLine.h"

#include <algorithm>
#include <cstdint>

#include "TerminalText.h"

namespace larkspan::cli {

namespace {

constexpr std::size_t kNarrowestBar = 10;
constexpr std::size_t kWidestBar = 30;

std::string CountText(const ProgressCount& count) {
  return std::to_string(count.done) + "/" + std::to_string(count.total);
}

std::string Bar(const ProgressCount& count, std::size_t cells) {
  // Keeps filled between 0 and cells whatever the counts are; a larger value would wrap the
  // unsigned cells - filled in the return.
  const std::int64_t done = std::clamp(count.done, 0, std::max(count.total, 0));
  const auto filled = static_cast<std::size_t>(
      count.total > 0 ? static_cast<std::int64_t>(cells) * done / count.total : 0);
  return "[" + std::string(filled, '#') + std::string(cells - filled, '-') + "]";
}

}  // namespace

std::string ProgressLine(std::string_view status, std::optional<ProgressCount> count,
                         std::size_t columns) {
  const std::size_t room = columns > 1 ? columns - 1 : 0;
  if (!count) return std::string(FittingStart(status, room));
  const std::string counts = CountText(*count);
  // " [" … "] " around the bar: its frame takes four columns.
  const std::size_t besideBar = counts.size() + 4;
  if (columns < kNarrowestBarLine || besideBar + kNarrowestBar > room) {
    if (counts.size() + 1 > room) return std::string(FittingStart(counts, room));
    return std::string(FittingStart(status, room - counts.size() - 1)) + " " + counts;
  }
  const std::size_t statusColumns = DisplayColumns(status);
  // With 60 columns, room is 59; counts of "12/40" make besideBar 9, and a 35-column status leaves
  // a bar of 15 cells. A 70-column status leaves 0, so the bar takes its least 10 and the status
  // is cut to 40.
  const std::size_t free = room > besideBar + statusColumns ? room - besideBar - statusColumns : 0;
  const std::size_t cells = std::clamp(free, kNarrowestBar, kWidestBar);
  const std::string_view shown = FittingStart(status, room - besideBar - cells);
  return std::string(shown) + " " + Bar(*count, cells) + " " + counts;
}

std::string FinalProgressLine(std::string_view status, std::optional<ProgressCount> count) {
  if (!count) return std::string(status);
  return std::string(status) + " " + CountText(*count);
}

}  // namespace larkspan::cli
