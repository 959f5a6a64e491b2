// What a resume checks before any change: that the record is this tree's, of the same plug-in
// files, and that every file it calls finished or being written still holds what the record
// says. Not for use outside core/run.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/files/RootedTree.h"
#include "core/journal/RunRecord.h"
#include "core/messages/Message.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core::conversion_run {

struct ResumeRefusal {
  RunRefusal refusal = RunRefusal::NotAsRecorded;
  std::vector<Message> reasons;
};

// How many of the files that do not hold what the record says a refusal names.
inline constexpr std::size_t kChangedFilesNamed = 20;

// The files below the Envir directory of `tree` that hold neither what the record says the run
// left in them nor, for one it was writing, what they held before. In the record's order.
// `triggerFile` is the file of the trigger step.
std::vector<std::filesystem::path> FilesNotAsRecorded(const RunRecordContents& earlier,
                                                      const core::RootedTree& tree,
                                                      const std::filesystem::path& triggerFile);

// Why the run that `earlier` records cannot be finished on `tree` with `inputs`, or nothing.
std::optional<ResumeRefusal> WhyNotResumable(const RunRecordContents& earlier,
                                             const RunInputs& inputs, const core::RootedTree& tree,
                                             const std::filesystem::path& triggerFile);

}  // namespace larkspan::core::conversion_run
