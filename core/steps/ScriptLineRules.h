// The two rules that raise item indexes in a script line: the ninth argument of a
// "SOCKETABLEITEM" command, and the index that starts an "<ItemShow:" tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/lines/LineFile.h"

namespace larkspan::core {

// Counters of one script, over all its lines.
struct ScriptCounters {
  int converted = 0;
  int failed = 0;
};

// Where a line's failures are logged: ANSI log lines, and the line's number and encoding
// (placeholders of unrepresentable characters are logged as "?").
struct LineFailureLog {
  std::vector<AnsiString>& log;
  int lineNumber;
  core::TextEncoding encoding;
};

// Where the output form of a changed line goes, piece by piece, so that a long line is
// written from the pieces of the line as read and of its new numbers, never copied whole.
class LineOutput {
 public:
  virtual ~LineOutput() = default;
  virtual void Append(std::string_view piece) = 0;
};

// Applies the rules to the working form of one line. Returns true and sets `output` when the
// line's output form differs from it.
bool ConvertScriptLine(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                       const LineFailureLog& failures, std::string& output);
// The same with the output form handed to `output` (all of it, and only when the line
// changes), or, when `output` is null, with counters and log entries alone.
bool ConvertScriptLine(std::string_view line, std::int32_t idOffset, ScriptCounters& counters,
                       const LineFailureLog& failures, LineOutput* output);

}  // namespace larkspan::core
