// The time left of a run's scripts: when there is enough to tell, and how it reads.
#include "window/form/TimeLeft.h"

#include <gtest/gtest.h>

#include "core/messages/MessageWording.h"

namespace larkspan::form {
namespace {

using namespace std::chrono_literals;

TEST(TimeLeft, IsToldOnlyOnceTwoSecondsAndATwentiethOfTheScriptsArePast) {
  const struct {
    std::size_t done;
    std::size_t total;
    std::chrono::milliseconds elapsed;
    std::optional<std::chrono::seconds> left;
  } cases[] = {
      {0, 100, 10s, std::nullopt},      // nothing done yet
      {50, 100, 1999ms, std::nullopt},  // too soon
      {999, 20006, 60s, std::nullopt},  // less than a twentieth
      {1001, 20006, 60s, 1140s},        // 60 ms a script, 19,005 to go: 1,139.1 s, rounded up
      {50, 100, 2s, 2s},                // half way
      {100, 100, 30s, 0s},              // all done
      {101, 100, 30s, std::nullopt},    // no sense
  };
  for (const auto& each : cases) {
    EXPECT_EQ(TimeLeft(each.done, each.total, each.elapsed), each.left)
        << each.done << "/" << each.total << " after " << each.elapsed.count() << " ms";
  }
}

TEST(TimeLeft, ReadsInFivesOfSecondsUnderAMinuteAndInWholeMinutesAbove) {
  const struct {
    std::chrono::seconds left;
    const char* chinese;
  } cases[] = {
      {0s, "剩余约 5 秒"},       {1s, "剩余约 5 秒"},
      {6s, "剩余约 10 秒"},      {55s, "剩余约 55 秒"},
      {56s, "剩余约 1 分钟"},    {61s, "剩余约 2 分钟"},
      {1140s, "剩余约 19 分钟"}, {600000s, "剩余约 10,000 分钟"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(core::Worded(TimeLeftMessage(each.left), core::MessageLanguage::Chinese).bytes(),
              each.chinese)
        << each.left.count();
  }
  EXPECT_EQ(core::Worded(TimeLeftMessage(90s), core::MessageLanguage::English).bytes(),
            "about 2 min left");
}

}  // namespace
}  // namespace larkspan::form
