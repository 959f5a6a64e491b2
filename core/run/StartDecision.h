// Whether a run starts, finishes the latest run or is refused, by that run's record. Not for
// use outside core/run.
#pragma once

#include <optional>

#include "core/journal/RunRecord.h"
#include "core/messages/Message.h"
#include "core/outputs/FrontEnd.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core::conversion_run {

// Whether the run starts, resumes or is refused, by the record of the latest run.
struct StartDecision {
  RunRefusal refusal = RunRefusal::None;
  std::optional<Message> reason;
  std::optional<RunRecordContents> resumes;
};

// Asks the host about a completed or unfinished earlier run; nothing to decide without one.
StartDecision DecideStart(std::optional<RunRecordContents> earlier, const RunInputs& inputs,
                          FrontEnd& host);

}  // namespace larkspan::core::conversion_run
