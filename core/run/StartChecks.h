// The checks before a run writes anything that ask the host, whose default answer is No: a
// folder that is no Envir directory, and plug-in files that are missing. Not for use outside
// core/run.
#pragma once

#include <filesystem>
#include <optional>
#include "core/encoding/TextKinds.h"
#include "core/files/FileCalls.h"
#include "core/outputs/FrontEnd.h"
#include "core/run/ConversionRun.h"
#include "core/run/RunSteps.h"

namespace larkspan::core::conversion_run {

// The path as the run's questions and statuses show it, in single quotes.
Utf8String QuotedPath(const std::filesystem::path& path);

// A folder that holds none of an Envir directory's files is refused before anything is
// written; its subfolder Envir, when that is one, is offered instead (and then becomes
// `inputs.envirPath`). False when the run ends, refused in `result`. Looks through `files`.
bool ChooseEnvirDirectory(RunInputs& inputs, RunResult& result, RunResults& state, FrontEnd& host,
                          core::FileCalls& files);

// The steps the plug-in files allow: all of them, or, when one is missing (noted in
// `result.missingPluginFiles`), all but the light-pillar step once the host agrees; a run
// that does not change the tree asks nothing. None when the host declines.
std::optional<StepsToRun> StepsThePluginFilesAllow(const RunInputs& inputs, bool changesTree,
                                                   FrontEnd& host, core::FileCalls& files,
                                                   RunResult& result);

}  // namespace larkspan::core::conversion_run
