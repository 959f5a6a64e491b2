/*
 * Turns what a run tells its user, or asks, into data a test can check. Calls that show, ask or
 * open something append one line to `calls`, so their order across kinds can be compared.
 * Questions are answered at once from fields the test sets beforehand, so a run never waits for a
 * person.
 */
#include "RecordingHost.h"

#include "core/messages/MessageWording.h"

namespace larkspan::testing {

using namespace core::text_literals;

bool RecordingHost::AskYesNo(core::Utf8View text, core::Utf8View caption) {
  calls.push_back("ask: " + (caption + ": "_utf8 + text).bytes());
  return answerYes;
}

void RecordingHost::ShowInformation(core::Utf8View text, core::Utf8View caption) {
  calls.push_back("info: " + (caption + ": "_utf8 + text).bytes());
}

void RecordingHost::SetStatus(core::Utf8View text) {
  calls.push_back("status: " + std::string(text.bytes()));
  statuses.emplace_back(text);
}

void RecordingHost::SetProgress(int position, int maximum) {
  calls.push_back("progress: " + std::to_string(position) + "/" + std::to_string(maximum));
}

void RecordingHost::ClearManualFixList() {
  calls.push_back("clear manual-fix list");
  // Only the entries added since the last clear stay here, while `calls` keeps the earlier ones
  // too.
  manualFix.clear();
}

void RecordingHost::AddManualFixEntry(const std::filesystem::path& script) {
  calls.push_back("manual fix: " + script.string());
  manualFix.push_back(script);
}

void RecordingHost::ProcessPendingEvents() {
  // Counted apart and left out of `calls`, as is StopRequested.
  ++pendingEventRuns;
}

void RecordingHost::OpenDocument(const std::filesystem::path& document) {
  calls.push_back("open: " + document.string());
  opened.push_back(document);
}

bool RecordingHost::StopRequested() {
  ++stopQuestions;
  // With stopFromQuestion 3, the first two questions get false, and the third and later ones true.
  return stopFromQuestion > 0 && stopQuestions >= stopFromQuestion;
}

core::EarlierRunAnswer RecordingHost::AnswerEarlierRun(core::EarlierRun, core::Utf8View question,
                                                       core::Utf8View) {
  calls.push_back("earlier: " + std::string(question.bytes()));
  return earlierRunAnswer;
}

bool RecordingHost::AnswerRunQuestion(core::RunQuestion, const core::Message& text) {
  calls.push_back("question: " +
                  std::string(core::Worded(text, core::MessageLanguage::Chinese).bytes()));
  return runQuestionAnswer;
}

}  // namespace larkspan::testing
