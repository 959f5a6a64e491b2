#include "ChangeReport.h"

#include "UnifiedDiff.h"
#include "core/encoding/PathText.h"

namespace larkspan::cli {

using namespace core::text_literals;

ChangeReport::ChangeReport(platform::ConsoleStream& output, ChangeListing listing, bool colour,
                           std::function<void()> beforePrinting, TerminalWords words)
    : output_(output),
      listing_(listing),
      colour_(colour),
      beforePrinting_(std::move(beforePrinting)),
      words_(words) {}

core::Utf8String PatchName(const std::filesystem::path& relative) {
  core::Utf8String name;
  for (const std::filesystem::path& part : relative) {
    if (!name.empty()) name += "/"_utf8;
    name += core::TextFromPath(part);
  }
  return name;
}

core::Utf8String ChangeLine(const core::FileChange& change, const TerminalWords& words) {
  ChangedLineCounts counts = CountChangedLines(change.before, change.after);
  const core::MessageId kind = change.kind == core::FileChangeKind::Created
                                   ? core::MessageId::PreviewCreateLine
                                   : core::MessageId::PreviewReplaceLine;
  return words(core::Message(kind, {change.relative, counts.removed, counts.added})) + "\n"_utf8;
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
      Print(UnifiedDiff({PatchName(change.relative), change.kind == core::FileChangeKind::Created,
                         change.before, change.after},
                        colour_));
      break;
  }
}

}  // namespace larkspan::cli
