// What larkspan-cli tells of the files a run changes: the paths for the JSON summary, and in
// a preview one line per file or a diff of each, printed as the run reports them.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "TerminalWords.h"
#include "core/outputs/RunOutputs.h"
#include "platform/Console.h"

namespace larkspan::cli {

enum class ChangeListing { None, Lines, Diffs };

class ChangeReport : public core::FileChangeObserver {
 public:
  // `beforePrinting` runs before each piece printed on `output` (to end a status line).
  ChangeReport(platform::ConsoleStream& output, ChangeListing listing, bool colour,
               std::function<void()> beforePrinting, TerminalWords words);

  void OnFileChanged(const core::FileChange& change) override;
  bool WantsContents() const override { return listing_ != ChangeListing::None; }

  const std::vector<std::filesystem::path>& changedFiles() const { return changedFiles_; }
  // Whether something could not be printed (a full device, a closed pipe).
  bool printFailed() const { return printFailed_; }

 private:
  void Print(core::Utf8View text);
  void PrintBytes(std::string_view bytes);

  platform::ConsoleStream& output_;
  ChangeListing listing_;
  bool colour_;
  std::function<void()> beforePrinting_;
  TerminalWords words_;
  std::vector<std::filesystem::path> changedFiles_;
  bool printFailed_ = false;
};

// The line of a preview for one file: what happens to it, its path below the Envir directory,
// and how many lines it loses and gains.
core::Utf8String ChangeLine(const core::FileChange& change, const TerminalWords& words);

}  // namespace larkspan::cli
