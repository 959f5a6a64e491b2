// The run's host operations on a terminal: questions on standard input, status and
// progress on standard error.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProgressLine.h"
#include "TerminalWords.h"
#include "core/outputs/FrontEnd.h"
#include "platform/Console.h"

namespace larkspan::cli {

struct TerminalHostOptions {
  // Answers the confirmation without asking.
  bool assumeYes = false;
  // Shows no status and no progress; questions and messages still come.
  bool quiet = false;
  // Redraws one status line with a progress bar in place; otherwise each status is a line.
  bool liveLine = false;
};

class TerminalHost : public core::FrontEnd {
 public:
  // One line of the user's answer; nothing when the input has ended.
  using AnswerSource = std::function<std::optional<std::string>()>;

  // Status and questions go to `messages`; a live line fits the width that its terminal
  // reports at each redraw. The run stops once `stopRequested` is set (by a signal handler).
  // The run's questions are worded by `words`, which must outlive the host.
  TerminalHost(AnswerSource answers, platform::ConsoleStream& messages, const TerminalWords& words,
               TerminalHostOptions options, const volatile std::sig_atomic_t& stopRequested);

  bool AskYesNo(core::Utf8View text, core::Utf8View caption) override;
  void ShowInformation(core::Utf8View text, core::Utf8View caption) override;
  void SetStatus(core::Utf8View text) override;
  void SetProgress(int position, int maximum) override;
  void ClearManualFixList() override;
  void AddManualFixEntry(const std::filesystem::path& script) override;
  void ProcessPendingEvents() override;
  void OpenDocument(const std::filesystem::path& document) override;
  bool StopRequested() override;
  // Answered by the options alone, never asked: Yes only with --again (convert anyway) or
  // --resume (finish the unfinished run).
  core::EarlierRunAnswer AnswerEarlierRun(core::EarlierRun earlier, core::Utf8View question,
                                          core::Utf8View caption) override;

  // Asked on the terminal (default No) whether to go on without the light-pillar step, unless
  // --yes; a converted tree's left-out step alone is added unless --again asks for a whole run
  // again; the Envir subfolder is never taken on its own, only named in the refusal.
  bool AnswerRunQuestion(core::RunQuestion question, const core::Message& text) override;

  // What --again and --resume ask for.
  void SetEarlierRunChoice(bool convertAgain, bool resume) {
    convertAgain_ = convertAgain;
    resume_ = resume;
  }

  // Takes the live line off the terminal so that other text can be printed there; it comes
  // back at the next status or progress.
  void ClearStatusLine();
  // Once the run has ended: the live line gives way to its final state, the status and the
  // count reached, on a line of its own.
  void FinishStatusLine();

  const core::Utf8String& status() const { return status_; }
  const std::vector<std::filesystem::path>& manualFixList() const { return manualFix_; }

 private:
  void Redraw();
  // `text` over the live line, from its start: what is left of a longer line is blanked.
  std::string OverLine(std::string_view text);
  // Asks on the terminal; only y, yes or 是 is Yes.
  bool Ask(core::Utf8View text, core::Utf8View caption);

  AnswerSource answers_;
  platform::ConsoleStream& messages_;
  const TerminalWords& words_;
  TerminalHostOptions options_;
  const volatile std::sig_atomic_t& stopRequested_;
  bool lineOpen_ = false;
  bool lineShown_ = false;
  bool redrawDue_ = false;
  std::size_t drawnColumns_ = 0;  // of the live line as drawn last
  bool convertAgain_ = false;
  bool resume_ = false;
  core::Utf8String status_;
  std::optional<ProgressCount> count_;
  std::chrono::steady_clock::time_point lastDrawn_;
  std::vector<std::filesystem::path> manualFix_;
};

}  // namespace larkspan::cli
