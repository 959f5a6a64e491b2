// Host operations that a test answers and records, in the order the run calls them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/outputs/FrontEnd.h"

namespace larkspan::testing {

class RecordingHost : public core::FrontEnd {
 public:
  bool answerYes = true;

  std::vector<std::string>
      calls;  // "ask: text", "info: text", "status: text", "progress: 1/3", ...
  std::vector<core::Utf8String> statuses;
  std::vector<std::filesystem::path> manualFix;
  std::vector<std::filesystem::path> opened;
  int pendingEventRuns = 0;
  // The run is asked to stop from this question on (1 = the first); 0 never stops it.
  int stopFromQuestion = 0;
  int stopQuestions = 0;

  bool AskYesNo(core::Utf8View text, core::Utf8View caption) override;
  void ShowInformation(core::Utf8View text, core::Utf8View caption) override;
  void SetStatus(core::Utf8View text) override;
  void SetProgress(int position, int maximum) override;
  void ClearManualFixList() override;
  void AddManualFixEntry(const std::filesystem::path& script) override;
  void ProcessPendingEvents() override;
  void OpenDocument(const std::filesystem::path& document) override;
  bool StopRequested() override;
  // Answers a question about an earlier run; records "earlier: question".
  core::EarlierRunAnswer earlierRunAnswer = core::EarlierRunAnswer::Stop;
  core::EarlierRunAnswer AnswerEarlierRun(core::EarlierRun earlier, core::Utf8View question,
                                          core::Utf8View caption) override;
  // Answers the run's questions whose default is No; records "question: text", in Chinese.
  bool runQuestionAnswer = true;
  bool AnswerRunQuestion(core::RunQuestion question, const core::Message& text) override;
  // The counts of files the listing told, and each script reached as "number/total".
  std::vector<std::size_t> listed;
  std::vector<std::string> reached;
  void ScriptsListed(std::size_t files) override { listed.push_back(files); }
  void ScriptReached(std::size_t number, std::size_t total, const std::filesystem::path&) override {
    reached.push_back(std::to_string(number) + "/" + std::to_string(total));
  }
};

}  // namespace larkspan::testing
