// The status line that a terminal redraws in place: the status, a bar and the scripts done.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::cli {

struct ProgressCount {
  int done = 0;
  int total = 0;
};

// Terminals narrower than this get the status and the count without a bar.
inline constexpr std::size_t kNarrowestBarLine = 40;

// The line for a terminal `columns` wide. It stays within one column less than that, since
// some terminals move to the next line once the last column is written.
std::string ProgressLine(std::string_view status, std::optional<ProgressCount> count,
                         std::size_t columns);

// What the line shows once the run has ended: the status and the count, without a bar.
std::string FinalProgressLine(std::string_view status, std::optional<ProgressCount> count);

}  // namespace larkspan::cli
