#include "core/lines/LineDiff.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace larkspan::core {
namespace {

struct Snake {
  std::ptrdiff_t startX, startY, endX, endY;
};

// The divide-and-conquer form of the O(ND) difference algorithm: each part is split at the
// middle snake of its shortest edit path, found by searching from both ends at once.
class Differ {
 public:
  Differ(const std::vector<int>& a, const std::vector<int>& b, LineDiff& marks)
      : a_(a), b_(b), marks_(marks) {
    std::size_t most = a.size() + b.size() + 3;
    forward_.resize(2 * most + 1);
    backward_.resize(2 * most + 1);
  }

  void Compare(std::ptrdiff_t aLow, std::ptrdiff_t aHigh, std::ptrdiff_t bLow,
               std::ptrdiff_t bHigh) {
    while (aLow < aHigh && bLow < bHigh && a_[aLow] == b_[bLow]) ++aLow, ++bLow;
    while (aLow < aHigh && bLow < bHigh && a_[aHigh - 1] == b_[bHigh - 1]) --aHigh, --bHigh;
    if (aLow == aHigh) {
      for (std::ptrdiff_t j = bLow; j < bHigh; ++j) marks_.added[j] = true;
      return;
    }
    if (bLow == bHigh) {
      for (std::ptrdiff_t i = aLow; i < aHigh; ++i) marks_.removed[i] = true;
      return;
    }
    // With both ends trimmed and both parts non-empty, the path has at least two edits, so
    // each half is smaller than the whole.
    Snake snake = MiddleSnake(aLow, aHigh, bLow, bHigh);
    Compare(aLow, aLow + snake.startX, bLow, bLow + snake.startY);
    Compare(aLow + snake.endX, aHigh, bLow + snake.endY, bHigh);
  }

 private:
  // In coordinates relative to (aLow, bLow). The backward search runs forwards over both
  // parts reversed: its diagonal k' meets the forward diagonal delta - k', and the two
  // searches overlap where x + x' reaches n.
  Snake MiddleSnake(std::ptrdiff_t aLow, std::ptrdiff_t aHigh, std::ptrdiff_t bLow,
                    std::ptrdiff_t bHigh) {
    const std::ptrdiff_t n = aHigh - aLow;
    const std::ptrdiff_t m = bHigh - bLow;
    const std::ptrdiff_t delta = n - m;
    const bool odd = (delta & 1) != 0;
    const std::ptrdiff_t most = (n + m + 1) / 2;
    const std::ptrdiff_t offset = most + 1;
    auto f = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return forward_[offset + k]; };
    auto r = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return backward_[offset + k]; };
    f(1) = 0;
    r(1) = 0;
    for (std::ptrdiff_t d = 0; d <= most; ++d) {
      for (std::ptrdiff_t k = -d; k <= d; k += 2) {
        std::ptrdiff_t x = (k == -d || (k != d && f(k - 1) < f(k + 1))) ? f(k + 1) : f(k - 1) + 1;
        std::ptrdiff_t y = x - k;
        const std::ptrdiff_t startX = x;
        const std::ptrdiff_t startY = y;
        while (x < n && y < m && a_[aLow + x] == b_[bLow + y]) ++x, ++y;
        f(k) = x;
        const std::ptrdiff_t other = delta - k;
        if (odd && other >= -(d - 1) && other <= d - 1 && x + r(other) >= n) {
          return {startX, startY, x, y};
        }
      }
      for (std::ptrdiff_t k = -d; k <= d; k += 2) {
        std::ptrdiff_t x = (k == -d || (k != d && r(k - 1) < r(k + 1))) ? r(k + 1) : r(k - 1) + 1;
        std::ptrdiff_t y = x - k;
        const std::ptrdiff_t startX = x;
        const std::ptrdiff_t startY = y;
        while (x < n && y < m && a_[aHigh - 1 - x] == b_[bHigh - 1 - y]) ++x, ++y;
        r(k) = x;
        const std::ptrdiff_t other = delta - k;
        if (!odd && other >= -d && other <= d && x + f(other) >= n) {
          return {n - x, m - y, n - startX, m - startY};
        }
      }
    }
    return {0, 0, 0, 0};  // not reached: the searches meet by d = most
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  LineDiff& marks_;
  std::vector<std::ptrdiff_t> forward_;
  std::vector<std::ptrdiff_t> backward_;
};

}  // namespace

LineDiff DiffLines(const std::vector<std::string_view>& before,
                   const std::vector<std::string_view>& after) {
  // Each distinct line becomes a number, so that the search compares numbers; and how often
  // each appears on either side.
  std::unordered_map<std::string_view, int> numbers;
  std::vector<int> countBefore;
  std::vector<int> countAfter;
  auto number = [&](std::string_view line) {
    auto [at, added] = numbers.try_emplace(line, static_cast<int>(numbers.size()));
    if (added) countBefore.push_back(0), countAfter.push_back(0);
    return at->second;
  };
  std::vector<int> a;
  std::vector<int> b;
  a.reserve(before.size());
  b.reserve(after.size());
  for (std::string_view line : before) ++countBefore[a.emplace_back(number(line))];
  for (std::string_view line : after) ++countAfter[b.emplace_back(number(line))];

  // A line found on one side only is in no common subsequence: it is marked at once and
  // left out of the search. A renumbered line is such a line, so a file whose changes are
  // all of that kind costs no search at all.
  LineDiff marks{std::vector<bool>(a.size()), std::vector<bool>(b.size())};
  std::vector<int> keptA;
  std::vector<int> keptB;
  std::vector<std::size_t> indexA;
  std::vector<std::size_t> indexB;
  auto keepShared = [](const std::vector<int>& side, const std::vector<int>& countOther,
                       std::vector<bool>& marked, std::vector<int>& kept,
                       std::vector<std::size_t>& index) {
    for (std::size_t i = 0; i < side.size(); ++i) {
      if (countOther[side[i]] == 0) {
        marked[i] = true;
      } else {
        kept.push_back(side[i]);
        index.push_back(i);
      }
    }
  };
  keepShared(a, countAfter, marks.removed, keptA, indexA);
  keepShared(b, countBefore, marks.added, keptB, indexB);
  LineDiff keptMarks{std::vector<bool>(keptA.size()), std::vector<bool>(keptB.size())};
  Differ(keptA, keptB, keptMarks)
      .Compare(0, static_cast<std::ptrdiff_t>(keptA.size()), 0,
               static_cast<std::ptrdiff_t>(keptB.size()));
  for (std::size_t i = 0; i < keptA.size(); ++i) {
    if (keptMarks.removed[i]) marks.removed[indexA[i]] = true;
  }
  for (std::size_t j = 0; j < keptB.size(); ++j) {
    if (keptMarks.added[j]) marks.added[indexB[j]] = true;
  }
  return marks;
}

}  // namespace larkspan::core
