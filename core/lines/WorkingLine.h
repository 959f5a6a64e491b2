// The working form of a line: its bytes in the ANSI code page, the form in which the
// conversion steps examine and change lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/lines/LineFile.h"

namespace larkspan::core {

// A line of a file with a byte-order mark, in its working form. Characters the code page
// cannot represent (and bytes that are no valid character) stand in `text` as one
// kUnmappedPlaceholder byte each, and their stored bytes wait in `unmapped`, in order, so
// that a changed line gives every one of them back.
struct WorkingLine {
  std::string text;
  std::vector<std::string> unmapped;
};

// The working form of a stored line. For a file without a byte-order mark the working form
// is the line's own bytes, returned without copying; otherwise it is built in `scratch`.
std::string_view ToWorkingForm(std::string_view stored, TextEncoding encoding,
                               WorkingLine& scratch);

// The stored form of a changed working text. `unmapped` is the scratch's list from
// ToWorkingForm: the rules keep placeholders in order and add none, so each placeholder
// takes back the next stored character.
std::string FromWorkingForm(std::string_view working, TextEncoding encoding,
                            const std::vector<std::string>& unmapped);

// The working text as it is written to a file in the ANSI code page (the log, the lists the
// tool writes): with "?", the code page's default character, for each placeholder.
AnsiString ForAnsiOutput(std::string_view working, TextEncoding encoding);

// Every line of a line list in the ANSI code page, as ForAnsiOutput gives it.
std::vector<AnsiString> AnsiLinesOf(const LineList& list);

}  // namespace larkspan::core
