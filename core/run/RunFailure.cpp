/*
 * Turns a run's list of failure messages into the text kept in its result and its log.
 * RecordedText does the wording for both, so the two read alike. WriteFailureIntoLog takes the
 * failures from the result, so Fail has to fill it first.
 */
#include "core/run/RunFailure.h"

#include <utility>

#include "core/encoding/AnsiCodePage.h"
#include "core/files/platform/NativeFile.h"
#include "core/messages/MessageWording.h"
#include "core/steps/LogLabels.h"

namespace larkspan::core::conversion_run {

Utf8String RecordedText(const std::vector<Message>& failures, MessageLanguage language) {
  Utf8String text;
  for (const Message& failure : failures) {
    // The line break goes between failures only: two of them give one break and none at the end.
    if (!text.empty()) text += "\n"_utf8;
    text += language == MessageLanguage::English
                ? Worded(failure, language, &core::platform::MessageOf)
                : Worded(failure, language);
  }
  return text;
}

void Fail(RunResult& result, std::vector<Message> failures, MessageLanguage language) {
  result.outcome = RunOutcome::Failed;
  // Worded before the move below, which empties the list.
  result.error = RecordedText(failures, language);
  result.failures = std::move(failures);
}

AnsiString FailureLogEntry(const std::vector<Message>& failures, MessageLanguage language) {
  return LogLabels().stopped + "failed: "_ansi +
         core::AnsiFromUtf8(Utf8View(RecordedText(failures, language)));
}

void WriteFailureIntoLog(RunLog& log, RunResult& result, MessageLanguage language) {
  try {
    std::size_t none = 0;
    log.WriteNew({FailureLogEntry(result.failures, language)}, none);
    // Set only once the write has succeeded; after an exception the result's logPath stays as it
    // was.
    result.logPath = log.path();
  } catch (const std::exception&) {
    // the failure is in the result all the same
  }
}

}  // namespace larkspan::core::conversion_run
