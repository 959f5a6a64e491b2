#include "core/run/FixedStep.h"

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "core/files/FileSystem.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

void RunFixedStep(RecordedStep step, const std::optional<fs::path>& writes,
                  const std::function<std::string(const std::string& before)>& written,
                  const std::vector<fs::path>& leaves, const core::RootedTree& tree,
                  RunResults& state, RunJournal& journal, const std::function<void()>& perform) {
  if (!journal.writer) {
    perform();
    return;
  }
  if (journal.earlier) {
    auto found = journal.earlier->steps.find(step);
    if (found != journal.earlier->steps.end()) {
      const RecordedStepState& earlier = found->second;
      bool finished = earlier.done;
      if (!finished && earlier.digestBefore && writes && core::IsExistingFile(tree, *writes)) {
        const std::string now = ContentsDigest(core::ReadWholeFile(tree, *writes));
        // Without the digest of what was written, any change is taken for the step's.
        finished = earlier.digestAfter ? now == *earlier.digestAfter : now != *earlier.digestBefore;
      }
      if (finished) {
        state.FileNotices.insert(state.FileNotices.end(), earlier.notices.begin(),
                                 earlier.notices.end());
        return;
      }
    }
  }
  std::optional<std::string> digestBefore;
  std::optional<std::string> digestAfter;
  if (writes && core::IsExistingFile(tree, *writes)) {
    const std::string before = core::ReadWholeFile(tree, *writes);
    digestBefore = ContentsDigest(before);
    if (written) digestAfter = ContentsDigest(written(before));
  }
  journal.writer->StepBegun(step, digestBefore, digestAfter);
  const std::size_t noticesBefore = state.FileNotices.size();
  try {
    perform();
  } catch (const core::FileError& failure) {
    // Another program changed the file before the step's new contents took its place, and it
    // is left as that program made it: recorded as begun on what it holds now, a resume
    // converts it afresh instead of taking the change for the step's.
    if (writes && failure.path() == *writes &&
        failure.Because(MessageId::FileChangedWhileConverting)) {
      try {
        const std::string now = core::ReadWholeFile(tree, *writes);
        journal.writer->StepBegun(
            step, ContentsDigest(now),
            written ? std::optional(ContentsDigest(written(now))) : std::nullopt);
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  for (const fs::path& file : leaves) {
    std::optional<fs::path> relative = tree.RelativeOf(file);
    if (!relative || !core::IsExistingFile(tree, file)) continue;
    journal.writer->FileLeft(*relative, ContentsDigest(core::ReadWholeFile(tree, file)));
  }
  journal.writer->StepDone(
      step, std::vector<AnsiString>(
                state.FileNotices.begin() + static_cast<std::ptrdiff_t>(noticesBefore),
                state.FileNotices.end()));
}

}  // namespace larkspan::core::conversion_run
