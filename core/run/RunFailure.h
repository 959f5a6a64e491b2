// A run's failures as its result and its record keep them. Not for use outside core/run.
#pragma once

#include <string>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/journal/RunLog.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core::conversion_run {

// The failures as the record keeps them: in the run's language, one a line, a system error
// in English with the system's own message.
Utf8String RecordedText(const std::vector<Message>& failures, MessageLanguage language);

// Ends `result` as failed with `failures`.
void Fail(RunResult& result, std::vector<Message> failures, MessageLanguage language);

// The log's entry of a run that failed before its script step wrote entries, so that the log
// says why it holds no more.
AnsiString FailureLogEntry(const std::vector<Message>& failures, MessageLanguage language);

// The same into a log that the run has just created, which then holds the failure only; the
// result then names the log. A log that cannot be written leaves the failure in the result
// only.
void WriteFailureIntoLog(RunLog& log, RunResult& result, MessageLanguage language);

}  // namespace larkspan::core::conversion_run
