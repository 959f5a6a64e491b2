// The conversion steps of a run, in order. Not for use outside core/run.
#pragma once

#include <functional>

#include "core/outputs/FrontEnd.h"
#include "core/outputs/RunOutputs.h"
#include "core/outputs/RunResults.h"
#include "core/run/ConversionRun.h"
#include "core/run/RunJournal.h"

namespace larkspan::core::conversion_run {

// How far the steps came.
enum class StepsEnd { Finished, Stopped };

// The light-pillar step (when both plug-in files exist), the image list, the trigger labels
// and the scripts, asking the host between them whether to stop. Notes in `result` the plug-in
// files that were missing, the fixed files written and whether the script step began;
// `entriesAdded` is called as the script step adds log entries.
StepsEnd RunSteps(const RunInputs& inputs, RunResults& state, FrontEnd& host, RunOutputs& outputs,
                  RunJournal& journal, RunResult& result,
                  const std::function<void()>& entriesAdded);

}  // namespace larkspan::core::conversion_run
