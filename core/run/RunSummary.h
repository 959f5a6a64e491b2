// The line that tells what a run did, once it has ended: the same counts in the window and on
// the terminal.
#pragma once

#include <optional>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core {

// How the run ended (SummaryComplete, SummaryStopped or SummaryFailed), then its parts in order.
struct RunSummary {
  MessageId head;
  std::vector<Message> parts;
};

// The summary of a run that went on to its steps (complete, interrupted or failed after the
// start); none for one that never began to change anything (declined, refused, no Envir
// directory). `state` is the state the run left.
std::optional<RunSummary> SummaryOf(const RunResult& result, const RunResults& state);

// The head worded with the parts (one at least, as SummaryOf gives), joined in order by
// SummaryJoined.
Utf8String Worded(const RunSummary& summary, MessageLanguage language);

}  // namespace larkspan::core
