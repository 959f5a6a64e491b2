// A changed file as a unified diff: for people, lines decoded to UTF-8; for patch tools, the
// file's own bytes. "---", "+++" and "@@" headers, three lines of context.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/messages/Message.h"
#include "core/outputs/RunOutputs.h"

namespace larkspan::core {

struct ChangedLineCounts {
  std::size_t removed = 0;
  std::size_t added = 0;
};

// How many lines the change removes and adds (a line whose break changes counts as changed).
ChangedLineCounts CountChangedLines(std::string_view before, std::string_view after);

struct DiffFile {
  Utf8String name;  // with "/" between names, as patch tools expect; "a/" and "b/" are added
  bool created = false;
  std::string_view before;
  std::string_view after;
};

// The diff of one file; empty when the two are equal. With `colour`, VT sequences mark the
// headers, the removed and the added lines.
Utf8String UnifiedDiff(const DiffFile& file, bool colour);

// The diff of one file as patch tools take it, for a patch written to a file: the name below
// the Envir directory and every line as the file's own bytes, lines split at LF alone (a CR
// stays part of its line), so that it applies to the file on disk whatever its encoding and
// line breaks. Empty when the two are equal.
std::string ExactPatch(const std::filesystem::path& relative, bool created, std::string_view before,
                       std::string_view after);

// One line of a diff as a window shows it, without its line break.
struct DiffRow {
  enum class Kind { Header, Hunk, Kept, Removed, Added, Note };
  Kind kind;
  Utf8String text;  // with its mark ("-", "+", " ") as the diff has it
};

// The diff of one file, line by line, for a view that marks each kind of line itself.
std::vector<DiffRow> DiffRows(const DiffFile& file);

// The path below the Envir directory with "/" between names, as patch tools expect.
Utf8String PatchName(const std::filesystem::path& relative);

// A preview's line for one file: what happens to it, its path below the Envir directory, and
// how many lines it loses and gains.
Message ChangeLineMessage(const FileChange& change);

}  // namespace larkspan::core
