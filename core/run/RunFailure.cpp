#include "core/run/RunFailure.h"

#include <utility>

#include "core/files/platform/NativeFile.h"
#include "core/messages/MessageWording.h"

namespace larkspan::core::conversion_run {

Utf8String RecordedText(const std::vector<Message>& failures, MessageLanguage language) {
  Utf8String text;
  for (const Message& failure : failures) {
    if (!text.empty()) text += "\n"_utf8;
    text += language == MessageLanguage::English
                ? Worded(failure, language, &core::platform::MessageOf)
                : Worded(failure, language);
  }
  return text;
}

void Fail(RunResult& result, std::vector<Message> failures, MessageLanguage language) {
  result.outcome = RunOutcome::Failed;
  result.error = RecordedText(failures, language);
  result.failures = std::move(failures);
}

}  // namespace larkspan::core::conversion_run
