#include "TerminalHost.h"

#include <algorithm>
#include <cstdint>

namespace larkspan::cli {

using namespace core::text_literals;

TerminalHost::TerminalHost(AnswerSource answers, platform::ConsoleStream& messages,
                           const TerminalWords& words, bool assumeYes,
                           const volatile std::sig_atomic_t& stopRequested)
    : answers_(std::move(answers)),
      messages_(messages),
      words_(words),
      assumeYes_(assumeYes),
      live_(messages.SupportsLiveLine()),
      stopRequested_(stopRequested) {}

bool TerminalHost::AskYesNo(core::Utf8View text, core::Utf8View caption) {
  if (assumeYes_) return true;
  return Ask(text, caption);
}

bool TerminalHost::Ask(core::Utf8View text, core::Utf8View caption) {
  FinishStatusLine();
  messages_.Write(caption + ": "_utf8 + text + " [y/N] "_utf8);
  messages_.Flush();
  std::optional<std::string> answer = answers_();
  // An interrupt while the question is open declines the run.
  if (!answer || stopRequested_ != 0) {
    messages_.Write("\n"_utf8);
    return false;
  }
  answer->erase(std::remove_if(answer->begin(), answer->end(),
                               [](char c) { return c == ' ' || c == '\r' || c == '\t'; }),
                answer->end());
  return *answer == "y" || *answer == "Y" || *answer == "yes" || *answer == "Yes" ||
         *answer == "YES" || *answer == "是";
}

void TerminalHost::ShowInformation(core::Utf8View text, core::Utf8View caption) {
  FinishStatusLine();
  messages_.Write(caption + ": "_utf8 + text + "\n"_utf8);
}

void TerminalHost::SetStatus(core::Utf8View text) {
  status_ = core::Utf8String(text);
  if (live_) {
    Redraw();
  } else {
    messages_.Write(text + "\n"_utf8);
  }
}

void TerminalHost::SetProgress(int position, int maximum) {
  position_ = position;
  maximum_ = maximum;
  // Tens of thousands of scripts: redraw a few times a second, and always the last one.
  auto now = std::chrono::steady_clock::now();
  if (live_ && (position == maximum || now - lastDrawn_ >= std::chrono::milliseconds(100)))
    Redraw();
}

void TerminalHost::ClearManualFixList() {
  manualFix_.clear();
}

void TerminalHost::AddManualFixEntry(const std::filesystem::path& script) {
  manualFix_.push_back(script);
}

void TerminalHost::ProcessPendingEvents() {
  if (live_) messages_.Flush();
}

void TerminalHost::OpenDocument(const std::filesystem::path&) {
  // A terminal opens nothing: the front end prints the log's path at the end.
}

bool TerminalHost::StopRequested() {
  return stopRequested_ != 0;
}

core::EarlierRunAnswer TerminalHost::AnswerEarlierRun(core::EarlierRun earlier, core::Utf8View,
                                                      core::Utf8View) {
  using core::EarlierRunAnswer;
  if (earlier == core::EarlierRun::Unfinished && resume_) return EarlierRunAnswer::Resume;
  return convertAgain_ ? EarlierRunAnswer::ConvertAgain : EarlierRunAnswer::Stop;
}

bool TerminalHost::AnswerRunQuestion(core::RunQuestion question, const core::Message& text) {
  switch (question) {
    case core::RunQuestion::UseEnvirSubfolder:
      return false;
    case core::RunQuestion::SkipDropEffects:
      return assumeYes_ ||
             Ask(words_(text), words_(core::Message(core::MessageId::QuestionCaption)));
    case core::RunQuestion::DropEffectsOnly:
      return !convertAgain_;
  }
  return false;
}

void TerminalHost::FinishStatusLine() {
  if (!lineOpen_) return;
  messages_.Write("\n"_utf8);
  lineOpen_ = false;
}

void TerminalHost::Redraw() {
  constexpr int kBarWidth = 30;
  int filled = maximum_ > 0 ? static_cast<int>(std::int64_t{kBarWidth} *
                                               std::clamp(position_, 0, maximum_) / maximum_)
                            : 0;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  messages_.Write("\r\033[K"_utf8 + status_ + " ["_utf8 + core::Utf8View(bar) + "] "_utf8 +
                  core::Utf8String::Decimal(position_) + "/"_utf8 +
                  core::Utf8String::Decimal(maximum_));
  messages_.Flush();
  lineOpen_ = true;
  lastDrawn_ = std::chrono::steady_clock::now();
}

}  // namespace larkspan::cli
