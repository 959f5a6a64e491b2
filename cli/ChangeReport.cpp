/*
 * Gathers the path of each changed file and, depending on the listing, prints a line or a diff for
 * it at once. OnFileChanged is the entry, and its output passes through PrintBytes, which
 * remembers a failure and drops what follows.
 */
#include "ChangeReport.h"

#include "core/outputs/UnifiedDiff.h"

namespace larkspan::cli {

using namespace core::text_literals;

ChangeReport::ChangeReport(platform::ConsoleStream& output, ChangeListing listing, bool colour,
                           std::function<void()> beforePrinting, TerminalWords words)
    : output_(output),
      listing_(listing),
      colour_(colour),
      beforePrinting_(std::move(beforePrinting)),
      words_(words) {}

core::Utf8String ChangeLine(const core::FileChange& change, const TerminalWords& words) {
  return words(core::ChangeLineMessage(change)) + "\n"_utf8;
}

void ChangeReport::Print(core::Utf8View text) {
  PrintBytes(text.bytes());
}

// Empty pieces, and those after a failure, return before the callback, so it runs only when
// something is about to be written. The flush makes each piece appear at once.
void ChangeReport::PrintBytes(std::string_view bytes) {
  if (bytes.empty() || printFailed_) return;
  if (beforePrinting_) beforePrinting_();
  printFailed_ = !output_.WriteBytes(bytes) || !output_.Flush();
}

void ChangeReport::OnFileChanged(const core::FileChange& change) {
  // Recorded first, whatever the listing and even after printing has failed.
  changedFiles_.push_back(change.path);
  switch (listing_) {
    case ChangeListing::None:
      break;
    case ChangeListing::Lines:
      Print(ChangeLine(change, words_));
      break;
    case ChangeListing::Diffs:
      // A patch written to a file or a pipe names and holds each file's own bytes, so that
      // patch tools apply it; a terminal shows the lines decoded.
      if (!output_.IsTerminal()) {
        PrintBytes(core::ExactPatch(change.relative, change.kind == core::FileChangeKind::Created,
                                    change.before, change.after));
        break;
      }
      Print(core::UnifiedDiff(
          {core::PatchName(change.relative), change.kind == core::FileChangeKind::Created,
           change.before, change.after},
          colour_));
      break;
  }
}

}  // namespace larkspan::cli
