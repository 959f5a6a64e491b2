// Whether a run starts, finishes the latest run or is refused, by that run's record. Not for
// use outside core/run.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/files/RootedTree.h"
#include "core/journal/RunRecord.h"
#include "core/messages/Message.h"
#include "core/outputs/FrontEnd.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core::conversion_run {

// Whether the run starts, resumes or is refused, by the record of the latest run.
struct StartDecision {
  RunRefusal refusal = RunRefusal::None;
  std::vector<Message> reasons;
  std::optional<RunRecordContents> resumes;
  // The complete run whose left-out light-pillar step this run adds, and only that step.
  std::optional<RunRecordContents> addsDropEffects;
};

// Asks the host about a completed or unfinished earlier run; nothing to decide without one.
// `pluginFilesFound` tells whether the light-pillar step can run now. The step alone is offered
// only when the record says that run did every other step, and `triggerFile` of `tree` still
// holds what it left there where the record says what that was: a record is found in the tree,
// where anyone may have planted it, and a planted one would otherwise keep every script from
// being converted.
StartDecision DecideStart(std::optional<RunRecordContents> earlier, const RunInputs& inputs,
                          bool pluginFilesFound, const core::RootedTree& tree,
                          const std::filesystem::path& triggerFile, FrontEnd& host);

}  // namespace larkspan::core::conversion_run
