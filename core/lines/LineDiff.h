// Which lines differ between two versions of a file: a shortest edit script, found in linear
// memory so that a large file with many changes costs no more than its two versions.
#pragma once

#include <string_view>
#include <vector>

namespace larkspan::core {

// `removed[i]` marks line i of the old version, `added[j]` line j of the new one; the lines
// left unmarked are a longest common subsequence of the two, in order.
struct LineDiff {
  std::vector<bool> removed;
  std::vector<bool> added;
};

// Lines are compared as bytes (line breaks included, when the caller keeps them).
LineDiff DiffLines(const std::vector<std::string_view>& before,
                   const std::vector<std::string_view>& after);

}  // namespace larkspan::core
