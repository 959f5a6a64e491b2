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
  if (text.empty() || printFailed_) return;
  if (beforePrinting_) beforePrinting_();
  printFailed_ = !output_.Write(text) || !output_.Flush();
}

void ChangeReport::OnFileChanged(const core::FileChange& change) {
  changedFiles_.push_back(change.path);
  switch (listing_) {
    case ChangeListing::None:
      break;
    case ChangeListing::Lines:
      Print(ChangeLine(change, words_));
      break;
    case ChangeListing::Diffs:
      Print(core::UnifiedDiff(
          {core::PatchName(change.relative), change.kind == core::FileChangeKind::Created,
           change.before, change.after},
          colour_));
      break;
  }
}

}  // namespace larkspan::cli
