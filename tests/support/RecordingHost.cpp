#include "RecordingHost.h"

namespace larkspan::testing {

bool RecordingHost::AskYesNo(const std::string& text, const std::string& caption) {
  calls.push_back("ask: " + caption + ": " + text);
  return answerYes;
}

void RecordingHost::ShowInformation(const std::string& text, const std::string& caption) {
  calls.push_back("info: " + caption + ": " + text);
}

void RecordingHost::SetStatus(const std::string& text) {
  calls.push_back("status: " + text);
  statuses.push_back(text);
}

void RecordingHost::SetProgress(int position, int maximum) {
  calls.push_back("progress: " + std::to_string(position) + "/" + std::to_string(maximum));
}

void RecordingHost::ClearManualFixList() {
  calls.push_back("clear manual-fix list");
  manualFix.clear();
}

void RecordingHost::AddManualFixEntry(const std::filesystem::path& script) {
  calls.push_back("manual fix: " + script.string());
  manualFix.push_back(script);
}

void RecordingHost::ProcessPendingEvents() {
  ++pendingEventRuns;
}

void RecordingHost::OpenDocument(const std::filesystem::path& document) {
  calls.push_back("open: " + document.string());
  opened.push_back(document);
}

bool RecordingHost::StopRequested() {
  ++stopQuestions;
  return stopFromQuestion > 0 && stopQuestions >= stopFromQuestion;
}

core::EarlierRunAnswer RecordingHost::AnswerEarlierRun(core::EarlierRun,
                                                       const std::string& question,
                                                       const std::string&) {
  calls.push_back("earlier: " + question);
  return earlierRunAnswer;
}

bool RecordingHost::AnswerRunQuestion(core::RunQuestion, const std::string& text,
                                      const std::string&) {
  calls.push_back("question: " + text);
  return runQuestionAnswer;
}

}  // namespace larkspan::testing
