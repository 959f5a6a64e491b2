// The check of a run's fixed files before it changes anything. Not for use outside core/run.
#pragma once

#include "core/files/RootedTree.h"
#include "core/outputs/EnvirLayout.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core::conversion_run {

// A fixed file that exists but is no regular file (a pipe, a device, a folder, a link that
// leads nowhere) could block the run or be replaced by a file: the run refuses it before it
// changes anything.
void CheckFixedFiles(const RunInputs& inputs, const EnvirLayout& layout,
                     const core::RootedTree& tree);

// The trigger step cannot go without its file: a missing one fails the run here, as the step
// would, before the steps ahead of it wrote their files.
void CheckTriggerFile(const EnvirLayout& layout, const core::RootedTree& tree);

}  // namespace larkspan::core::conversion_run
