#include "core/run/StartDecision.h"

#include <utility>

#include "core/files/FileSystem.h"
#include "core/run/EarlierRunMessages.h"
#include "core/run/ResumeChecks.h"

namespace larkspan::core::conversion_run {
namespace {

bool LeftOnlyDropEffectsOut(const RunRecordContents& earlier, const core::RootedTree& tree,
                            const std::filesystem::path& triggerFile) {
  if (!earlier.skipped.contains(RecordedStep::DropEffects)) return false;
  for (RecordedStep step :
       {RecordedStep::EffectImages, RecordedStep::Triggers, RecordedStep::Scripts}) {
    auto found = earlier.steps.find(step);
    if (found == earlier.steps.end() || !found->second.done) return false;
  }
  // Every run that left the step out notes what it left in the trigger file: a record without
  // it was not written by such a run.
  return earlier.triggerFileLeft && core::IsExistingFile(tree, triggerFile) &&
         ContentsDigest(core::ReadWholeFile(tree, triggerFile)) == *earlier.triggerFileLeft;
}

}  // namespace

StartDecision DecideStart(std::optional<RunRecordContents> earlier, const RunInputs& inputs,
                          bool pluginFilesFound, const core::RootedTree& tree,
                          const std::filesystem::path& triggerFile, FrontEnd& host) {
  StartDecision decision;
  if (inputs.resumeOnly && (!earlier || earlier->outcome == RecordedOutcome::Complete)) {
    decision.refusal = RunRefusal::NothingToResume;
    decision.reasons = {Message(MessageId::NothingToResume)};
    return decision;
  }
  if (!earlier) return decision;
  if (earlier->outcome == RecordedOutcome::Complete) {
    // Only the step that run left out: its labels and indexes are not raised a second time.
    if (pluginFilesFound && LeftOnlyDropEffectsOut(*earlier, tree, triggerFile) &&
        host.AnswerRunQuestion(
            RunQuestion::DropEffectsOnly,
            Message(MessageId::DropEffectsOnlyQuestion,
                    {Utf8String(earlier->header.started), earlier->header.idOffset}))) {
      decision.addsDropEffects = std::move(earlier);
      return decision;
    }
    if (host.AnswerEarlierRun(EarlierRun::Converted, ConvertedAlreadyQuestion(*earlier),
                              kEarlierRunCaption) != EarlierRunAnswer::ConvertAgain) {
      decision.refusal = RunRefusal::ConvertedAlready;
      decision.reasons = {ConvertedAlreadyReason(*earlier)};
    }
    return decision;
  }
  EarlierRunAnswer answer = host.AnswerEarlierRun(
      EarlierRun::Unfinished, UnfinishedRunQuestion(*earlier), kEarlierRunCaption);
  if (answer == EarlierRunAnswer::Stop) {
    decision.refusal = RunRefusal::Unfinished;
    decision.reasons = {UnfinishedRunReason(*earlier)};
  } else if (answer == EarlierRunAnswer::Resume) {
    if (earlier->header.idOffset != inputs.idOffset ||
        earlier->header.pluginKind != inputs.pluginKind) {
      decision.refusal = RunRefusal::OtherSettings;
      decision.reasons = {OtherSettingsReason(*earlier, inputs.idOffset, inputs.pluginKind)};
    } else if (earlier->withoutWrittenDigests) {
      // Its record cannot prove that a file it calls finished still is.
      decision.refusal = RunRefusal::OtherSettings;
      decision.reasons = {Message(MessageId::ResumeOfHashRecord)};
    } else if (std::optional<ResumeRefusal> refusal =
                   WhyNotResumable(*earlier, inputs, tree, triggerFile)) {
      decision.refusal = refusal->refusal;
      decision.reasons = std::move(refusal->reasons);
    } else {
      // One that kept a backup goes on keeping its originals there (see the run).
      decision.resumes = std::move(earlier);
    }
  }
  return decision;
}

}  // namespace larkspan::core::conversion_run
