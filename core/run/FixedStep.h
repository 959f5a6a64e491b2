// Running one of the steps before the script step, as the record tells. Not for use outside
// core/run.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/files/RootedTree.h"
#include "core/journal/RunRecord.h"
#include "core/outputs/RunResults.h"
#include "core/run/RunJournal.h"

namespace larkspan::core::conversion_run {

// Runs one of the steps before the script step, unless the run it finishes had done it.
// `writes` is the file whose contents the step changes by adding the offset: when the record
// ends while the step was writing it, whether it was written is told by its contents, which
// `written` gives for the contents it holds before. Once the step is done, the record keeps the
// digest of each of `leaves` (the files it writes) that exists, for a resume to check.
void RunFixedStep(RecordedStep step, const std::optional<std::filesystem::path>& writes,
                  const std::function<std::string(const std::string& before)>& written,
                  const std::vector<std::filesystem::path>& leaves, const core::RootedTree& tree,
                  RunResults& state, RunJournal& journal, const std::function<void()>& perform);

}  // namespace larkspan::core::conversion_run
