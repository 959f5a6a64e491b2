/*
 * Takes a run through its steps in a fixed order: drop effects, effect images, trigger labels,
 * scripts. The first three go through RunFixedStep, while the script step reports its own begin
 * and end to the journal. A request to stop is looked for before each step, and the script step
 * can also end as stopped from within. What was written is noted in `result` as the steps go, so
 * that a run cut short can still be summed up.
 */
#include "core/run/RunSteps.h"

#include <filesystem>
#include <optional>

#include "core/files/FileSystem.h"
#include "core/run/FixedStep.h"
#include "core/run/RecordedScriptProgress.h"
#include "core/steps/DropEffects.h"
#include "core/steps/EffectImageList.h"
#include "core/steps/ScriptItems.h"
#include "core/steps/TriggerLabels.h"

namespace larkspan::core::conversion_run {
namespace fs = std::filesystem;

namespace {

// Records a fixed file of a finished step as written, when the step found it and the run
// writes to the tree.
void NoteWritten(const RunOutputs& outputs, RunResult& result, const fs::path& file) {
  if (outputs.ChangesTree() && core::IsExistingFile(outputs.Tree(), file)) {
    result.written.push_back(file);
  }
}

}  // namespace

StepsEnd RunSteps(const RunInputs& inputs, StepsToRun steps, RunResults& state, FrontEnd& host,
                  RunOutputs& outputs, RunJournal& journal, RunResult& result,
                  const std::function<void()>& entriesAdded) {
  // Asked before the first status or journal entry, so a run stopped here has done no step.
  if (host.StopRequested()) return StepsEnd::Stopped;
  if (steps == StepsToRun::AllButDropEffects) {
    // DecideStart looks for this entry in the record: without it a later run would not offer to
    // add the left-out step alone.
    if (journal.writer) journal.writer->StepSkipped(RecordedStep::DropEffects);
  } else {
    host.SetStatus(kStatusDropEffects);
    const fs::path& effectList = outputs.Layout().dropEffectList;
    const fs::path& bindingList = outputs.Layout().dropItemEffectList;
    // The step has two outputs and no single input in the tree, hence no file and no function for
    // new contents, but both lists named as its files.
    RunFixedStep(RecordedStep::DropEffects, std::nullopt, {}, {effectList, bindingList},
                 outputs.Tree(), state, journal, [&] {
                   try {
                     ConvertDropEffects(state, fs::absolute(inputs.effectFile),
                                        fs::absolute(inputs.bindingFile), inputs.pluginKind,
                                        outputs);
                   } catch (const core::FileError& failure) {
                     // The effect list is written first: a failure at the binding list comes after
                     // it.
                     if (failure.path() == bindingList) NoteWritten(outputs, result, effectList);
                     // Thrown on so that the failed step does not look like a finished one to
                     // RunFixedStep.
                     throw;
                   }
                 });
    // `written` may already hold entries, so the step's own files are counted as the difference: 0
    // when the run leaves the tree unchanged, 2 when both lists are there.
    const std::size_t writtenBefore = result.written.size();
    NoteWritten(outputs, result, effectList);
    NoteWritten(outputs, result, bindingList);
    result.dropEffectFiles = result.written.size() - writtenBefore;
    if (steps == StepsToRun::DropEffectsOnly) return StepsEnd::Finished;
    if (host.StopRequested()) return StepsEnd::Stopped;
  }
  host.SetStatus(kStatusEffectImages);
  const fs::path& imageList = outputs.Layout().effectImageList;
  // Looked up before the step, because ConvertEffectImageList does nothing without the file; only
  // a list that was there to rewrite is noted as written.
  const bool imageListFound = core::IsExistingFile(outputs.Tree(), imageList);
  RunFixedStep(RecordedStep::EffectImages, std::nullopt, {}, {imageList}, outputs.Tree(), state,
               journal, [&] { ConvertEffectImageList(state, outputs); });
  if (imageListFound) NoteWritten(outputs, result, imageList);
  if (host.StopRequested()) return StepsEnd::Stopped;
  host.SetStatus(kStatusTriggers);
  const fs::path& triggers = outputs.Layout().triggerFile;
  const bool triggersFound = core::IsExistingFile(outputs.Tree(), triggers);
  // The contents function and the step itself must use the same ID offset, or the text worked out
  // from the old contents would differ from what the step writes.
  RunFixedStep(
      RecordedStep::Triggers, triggers,
      [&](const std::string& before) { return RenumberedTriggerFile(before, inputs.idOffset); },
      {triggers}, outputs.Tree(), state, journal,
      [&] { RenumberTriggerLabels(state, inputs.idOffset, outputs); });
  if (triggersFound) NoteWritten(outputs, result, triggers);
  if (host.StopRequested()) return StepsEnd::Stopped;
  host.SetStatus(kStatusScripts);
  // Set before the scripts are listed, so that SummaryOf can tell a run that came this far from
  // one that ended earlier. SummaryOf checks separately whether the list has anything in it.
  result.scriptStepBegun = true;
  // Declared outside the `if` because RenumberScriptItems works with a pointer to it; without a
  // journal writer it stays empty and the pointer is null.
  std::optional<RecordedScriptProgress> progress;
  if (journal.writer) {
    journal.writer->StepBegun(RecordedStep::Scripts);
    progress.emplace(journal, state.EnvirDir);
  }
  // False means stopped: StepDone is then not written, so the record does not call the script step
  // finished.
  if (!RenumberScriptItems(state, host, inputs.idOffset, outputs, entriesAdded,
                           progress ? &*progress : nullptr)) {
    return StepsEnd::Stopped;
  }
  if (journal.writer) journal.writer->StepDone(RecordedStep::Scripts, {});
  return StepsEnd::Finished;
}

}  // namespace larkspan::core::conversion_run
