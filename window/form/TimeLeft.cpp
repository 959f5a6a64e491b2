/*
 * Extrapolates a run's remaining time from the average time of the scripts done so far, and words
 * that estimate for the status.
 */
#include "window/form/TimeLeft.h"

#include <algorithm>

namespace larkspan::form {

namespace {

constexpr std::chrono::seconds kLeastElapsed{2};
constexpr std::size_t kLeastShare = 20;  // one in so many scripts done

}  // namespace

std::optional<std::chrono::seconds> TimeLeft(std::size_t done, std::size_t total,
                                             std::chrono::steady_clock::duration elapsed) {
  // Also keeps the division below from zero and the unsigned total - done from wrapping. With 100
  // scripts, 4 done give 80 and no estimate; 5 give 100 and pass.
  if (done == 0 || done > total || elapsed < kLeastElapsed || done * kLeastShare < total) {
    return std::nullopt;
  }
  const auto perScript = std::chrono::duration<double>(elapsed) / static_cast<double>(done);
  return std::chrono::ceil<std::chrono::seconds>(perScript * static_cast<double>(total - done));
}

core::Message TimeLeftMessage(std::chrono::seconds left) {
  const std::int64_t seconds = left.count();
  // 11 gives 15 and 0 is lifted to 5; 56 gives 60 and so is told as one minute.
  const std::int64_t fives = std::max<std::int64_t>(5, (seconds + 4) / 5 * 5);
  if (fives < 60) return core::Message(core::MessageId::TimeLeftSeconds, {fives});
  return core::Message(core::MessageId::TimeLeftMinutes, {core::Count{(seconds + 59) / 60}});
}

}  // namespace larkspan::form
