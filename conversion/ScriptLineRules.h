// The two rules that raise item indexes in a script line: the ninth argument of a
// "SOCKETABLEITEM" command, and the index that starts an "<ItemShow:" tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/LineFile.h"

namespace larkspan::conversion {

// Counters of one script, over all its lines.
struct ScriptCounters {
  int converted = 0;
  int failed = 0;
};

// Where a line's failures are logged: ANSI log lines, and the line's number and encoding
// (placeholders of unrepresentable characters are logged as "?").
struct LineFailureLog {
  std::vector<std::string>& log;
  int lineNumber;
  text::TextEncoding encoding;
};

// Applies the rules to the working form of one line. Returns true and sets `output` when the
// line's output form differs from it.
bool ConvertScriptLine(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                       const LineFailureLog& failures, std::string& output);

}  // namespace larkspan::conversion
