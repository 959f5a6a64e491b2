// The run's host operations on a terminal: questions on standard input, status and
// progress on standard error.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TerminalWords.h"
#include "core/outputs/FrontEnd.h"
#include "platform/Console.h"

namespace larkspan::cli {

class TerminalHost : public core::FrontEnd {
 public:
  // One line of the user's answer; nothing when the input has ended.
  using AnswerSource = std::function<std::optional<std::string>()>;

  // `assumeYes` answers the confirmation without asking. Where `messages` supports it, one
  // status line with a progress bar is redrawn; otherwise each status is a plain line. The
  // run stops once `stopRequested` is set (by a signal handler). The run's questions are
  // worded by `words`, which must outlive the host.
  TerminalHost(AnswerSource answers, platform::ConsoleStream& messages, const TerminalWords& words,
               bool assumeYes, const volatile std::sig_atomic_t& stopRequested);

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

  // Ends a live status line so that what follows starts on a line of its own.
  void FinishStatusLine();

  const core::Utf8String& status() const { return status_; }
  const std::vector<std::filesystem::path>& manualFixList() const { return manualFix_; }

 private:
  void Redraw();
  // Asks on the terminal; only y, yes or 是 is Yes.
  bool Ask(core::Utf8View text, core::Utf8View caption);

  AnswerSource answers_;
  platform::ConsoleStream& messages_;
  const TerminalWords& words_;
  bool assumeYes_;
  bool live_;
  const volatile std::sig_atomic_t& stopRequested_;
  bool lineOpen_ = false;
  bool convertAgain_ = false;
  bool resume_ = false;
  core::Utf8String status_;
  int position_ = 0;
  int maximum_ = 100;
  std::chrono::steady_clock::time_point lastDrawn_;
  std::vector<std::filesystem::path> manualFix_;
};

}  // namespace larkspan::cli
