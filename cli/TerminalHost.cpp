#include "TerminalHost.h"

#include <algorithm>

#include "TerminalText.h"

namespace larkspan::cli {

using namespace core::text_literals;

TerminalHost::TerminalHost(AnswerSource answers, platform::ConsoleStream& messages,
                           const TerminalWords& words, TerminalHostOptions options,
                           const volatile std::sig_atomic_t& stopRequested)
    : answers_(std::move(answers)),
      messages_(messages),
      words_(words),
      options_(options),
      stopRequested_(stopRequested) {}

bool TerminalHost::AskYesNo(core::Utf8View text, core::Utf8View caption) {
  if (options_.assumeYes) return true;
  return Ask(text, caption);
}

bool TerminalHost::Ask(core::Utf8View text, core::Utf8View caption) {
  ClearStatusLine();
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
  ClearStatusLine();
  messages_.Write(caption + ": "_utf8 + text + "\n"_utf8);
}

void TerminalHost::SetStatus(core::Utf8View text) {
  status_ = core::Utf8String(text);
  if (options_.quiet) return;
  if (options_.liveLine) {
    Redraw();
  } else {
    messages_.Write(text + "\n"_utf8);
  }
}

void TerminalHost::SetProgress(int position, int maximum) {
  // The run empties the bar when it ends, as the window shows it: the terminal keeps the count
  // reached, and so shows none before the first script is done.
  if (position == 0 && !(count_ && count_->done < count_->total)) return;
  count_ = ProgressCount{position, maximum};
  if (options_.quiet || !options_.liveLine) return;
  // Tens of thousands of scripts: redraw a few times a second, and always the last one.
  auto now = std::chrono::steady_clock::now();
  if (redrawDue_ || position == maximum || now - lastDrawn_ >= std::chrono::milliseconds(100))
    Redraw();
}

void TerminalHost::ClearManualFixList() {
  manualFix_.clear();
}

void TerminalHost::AddManualFixEntry(const std::filesystem::path& script) {
  manualFix_.push_back(script);
}

void TerminalHost::ProcessPendingEvents() {
  if (!options_.liveLine || options_.quiet) return;
  if (redrawDue_) Redraw();
  messages_.Flush();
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
      return options_.assumeYes ||
             Ask(words_(text), words_(core::Message(core::MessageId::QuestionCaption)));
    case core::RunQuestion::DropEffectsOnly:
      return !convertAgain_;
  }
  return false;
}

// The line is written over with spaces rather than erased by a control sequence, so that a
// run on a terminal prints no escape sequence beside the diff's colours. A terminal made
// narrower since the last redraw has cut that line at its new width: blanking beyond it would
// wrap, and leave the line behind.
std::string TerminalHost::OverLine(std::string_view text) {
  const std::size_t columns = DisplayColumns(text);
  const std::size_t width = messages_.Columns().value_or(80);
  const std::size_t blanked = std::min(drawnColumns_, width > 1 ? width - 1 : 0);
  std::string line = "\r" + std::string(text);
  if (lineOpen_ && columns < blanked) line.append(blanked - columns, ' ');
  drawnColumns_ = columns;
  return line;
}

void TerminalHost::ClearStatusLine() {
  if (!lineOpen_) return;
  messages_.Write(core::Utf8View(OverLine("") + "\r"));
  messages_.Flush();
  lineOpen_ = false;
  redrawDue_ = true;
}

void TerminalHost::FinishStatusLine() {
  if (!lineShown_) return;
  messages_.Write(core::Utf8View(OverLine(FinalProgressLine(status_.bytes(), count_)) + "\n"));
  messages_.Flush();
  lineOpen_ = false;
  lineShown_ = false;
  redrawDue_ = false;
}

void TerminalHost::Redraw() {
  const std::size_t columns = messages_.Columns().value_or(80);
  messages_.Write(core::Utf8View(OverLine(ProgressLine(status_.bytes(), count_, columns))));
  messages_.Flush();
  lineOpen_ = true;
  lineShown_ = true;
  redrawDue_ = false;
  lastDrawn_ = std::chrono::steady_clock::now();
}

}  // namespace larkspan::cli
