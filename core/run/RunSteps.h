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

// Which steps run: all, all but the light-pillar step (its plug-in files are missing), or only
// that step (added to a tree converted without it).
enum class StepsToRun { All, AllButDropEffects, DropEffectsOnly };

// The steps, in order, asking the host between them whether to stop. Notes in `result` the
// fixed files written and whether the script step began, and in the record a step left out;
// `entriesAdded` is called as the script step adds log entries.
StepsEnd RunSteps(const RunInputs& inputs, StepsToRun steps, RunResults& state, FrontEnd& host,
                  RunOutputs& outputs, RunJournal& journal, RunResult& result,
                  const std::function<void()>& entriesAdded);

}  // namespace larkspan::core::conversion_run
