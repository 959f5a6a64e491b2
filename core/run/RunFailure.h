// A run's failures as its result and its record keep them. Not for use outside core/run.
#pragma once

#include <string>
#include <vector>

#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core::conversion_run {

// The failures as the record keeps them: in the run's language, one a line, a system error
// in English with the system's own message.
Utf8String RecordedText(const std::vector<Message>& failures, MessageLanguage language);

// Ends `result` as failed with `failures`.
void Fail(RunResult& result, std::vector<Message> failures, MessageLanguage language);

}  // namespace larkspan::core::conversion_run
