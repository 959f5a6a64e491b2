// A changed file as a unified diff for people and patch tools: lines decoded to UTF-8 for
// display, "---", "+++" and "@@" headers, three lines of context.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/encoding/TextKinds.h"

namespace larkspan::cli {

struct ChangedLineCounts {
  std::size_t removed = 0;
  std::size_t added = 0;
};

// How many lines the change removes and adds (a line whose break changes counts as changed).
ChangedLineCounts CountChangedLines(std::string_view before, std::string_view after);

struct DiffFile {
  core::Utf8String name;  // with "/" between names, as patch tools expect; "a/" and "b/" are added
  bool created = false;
  std::string_view before;
  std::string_view after;
};

// The diff of one file; empty when the two are equal. With `colour`, VT sequences mark the
// headers, the removed and the added lines.
core::Utf8String UnifiedDiff(const DiffFile& file, bool colour);

}  // namespace larkspan::cli
