// The run's record as the run keeps it: this run's writer and what an earlier run recorded.
// Not for use outside core/run.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "core/files/RootedTree.h"
#include "core/journal/RunRecord.h"
#include "core/run/ConversionRun.h"

namespace larkspan::core::conversion_run {

// The record of this run, and what an earlier run that this one finishes recorded. A preview
// keeps no record.
struct RunJournal {
  RunRecordWriter* writer;
  const RunRecordContents* earlier;  // nothing unless the run resumes
};

// The digest that the record keeps of a plug-in file, empty when the file is missing.
std::string PluginFileDigest(core::FileCalls& files, const std::filesystem::path& pluginFile);

// The record of a run that starts at `now`: a new one, the one of the run it finishes
// (`resumes`, which may be null) continued, or the one of a complete run whose left-out steps
// it adds (`adds`, which may be null) continued.
RunRecordWriter OpenRunRecord(const core::RootedTree& tree, const std::filesystem::path& recordPath,
                              const RunInputs& inputs, const RunRecordContents* resumes,
                              const RunRecordContents* adds, std::time_t now,
                              const std::filesystem::path& originalsFolder);

}  // namespace larkspan::core::conversion_run
